/*
 * Tests the string, dictionary and number helpers of `foundation_values.h` on simulated objects.
 * Small helpers turn UTF-16 literals into autoreleased strings and read results back as
 * `std::u16string`, so most checks are a plain comparison of text. The remaining tests cover
 * lifetime: a result must survive the release of its source and go when the pool drains. Teardown
 * closes the pool before it checks that nothing is still held, so a test has to release only what
 * it creates outside the pool.
 */
#include "device/foundation_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "tests/support/machine_fixture.h"
#include "tests/support/pool_per_test.h"

namespace halvorin::testing {
namespace {

// Each test runs inside a pool, as the classifier's callers do; strings it
// makes are autoreleased into it.
class FoundationValuesTest : public PoolPerTest<MachineTest> {
protected:
    // The order matters: strings from `string()` belong to the pool, so checking before it closes
    // would find them still held. A test may already have closed the pool itself, as
    // `ResultsLiveUntilThePoolDrains` does, so `closePool` has to bear a second call.
    void TearDown() override {
        closePool();
        expectNothingHeld();
        PoolPerTest::TearDown();
    }

    // Hands the reference that comes with `new` to the pool, so callers use the result without
    // releasing it, and only while the pool is open.
    static mac::NSStringRef string(std::u16string text) {
        auto* made = new sim::String(std::move(text));
        made->autorelease();
        return sim::stringHandle(made);
    }
    // A null handle reads as "(null)", so a helper that wrongly returns null fails its comparison,
    // even against an empty string, instead of crashing the test.
    static std::u16string text(mac::NSStringRef string) {
        return string == nullptr ? u"(null)" : sim::stringFrom(string)->text();
    }
    static mac::NSStringRef trimmed(std::u16string text) {
        return mac::stringByTrimmingCharactersInSet(string(std::move(text)),
                                                    mac::whitespaceAndNewlineCharacterSet());
    }
};

TEST_F(FoundationValuesTest, TrimmingTakesEveryWhiteSpaceCharacterAndNothingElse) {
    // Core Foundation's table of the set (CFUniChar.c, isWhitespace and
    // isNewline), zero width space included; not Unicode's White_Space.
    const char16_t whiteSpace[] = {
        0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x0085, 0x00A0, 0x1680,
        0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
        0x2009, 0x200A, 0x200B, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000,
    };
    // Two in front and one behind make trimming repeat at the start, while the space inside "a b"
    // shows that only the ends are touched.
    for (char16_t space : whiteSpace) {
        SCOPED_TRACE(static_cast<int>(space));
        EXPECT_EQ(text(trimmed(std::u16string{space, space} + u"a b" + space)), u"a b");
    }
    // Every other character of the Basic Multilingual Plane stays, format
    // characters and look-alikes (U+200C, U+FEFF, U+180E, U+00AD, U+2060)
    // among them.
    std::size_t kept = 0;
    // The counter is wider than a UTF-16 unit on purpose: a `char16_t` would wrap from 0xFFFF to 0
    // and the loop would never end.
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
        const auto unit = static_cast<char16_t>(c);
        const bool inTable = std::find(std::begin(whiteSpace), std::end(whiteSpace), unit) != std::end(whiteSpace);
        // Surrogates are skipped because one alone is not a character.
        if ((c >= 0xD800 && c <= 0xDFFF) || inTable) {
            continue;
        }
        // Braces make a string of exactly one unit, including for U+0000, which is then one NUL
        // and not an empty string.
        const std::u16string alone{unit};
        if (text(trimmed(alone)) != alone) {
            ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c) << " was trimmed";
        }
        ++kept;
    }
    // 65536 units less 2048 surrogates less the 26 table entries leaves 63462. A duplicate in the
    // table would break the equality, since it is skipped once but counted twice in the size.
    EXPECT_EQ(kept, 0x10000u - 0x800u - std::size(whiteSpace));
}

TEST_F(FoundationValuesTest, TrimmingEdges) {
    EXPECT_EQ(text(trimmed(u" \t\u3000\n")), u"");
    EXPECT_EQ(text(trimmed(u"")), u"");
    // A character outside the BMP at either end stays whole.
    EXPECT_EQ(text(trimmed(u" \U0001F5B1 mouse \U0001F5B1\u2028")), u"\U0001F5B1 mouse \U0001F5B1");
    // What is already trimmed comes back as it is, alive past its source.
    auto* source = new sim::String(u"as is");
    mac::NSStringRef same = mac::stringByTrimmingCharactersInSet(sim::stringHandle(source),
                                                                 mac::whitespaceAndNewlineCharacterSet());
    // Gives up the test's only reference, so the read below works only if something else keeps the
    // result alive.
    source->release();
    EXPECT_EQ(text(same), u"as is");
}

TEST_F(FoundationValuesTest, LowerCaseIsTheUntailoredDefaultMapping) {
    // Capital I with dot above becomes i and a combining dot, and grows.
    mac::NSStringRef dotted = mac::lowercaseString(string(u"\u0130"));
    EXPECT_EQ(text(dotted), u"i\u0307");
    // One unit goes in and two come out, so the mapping cannot assume that the length stays the
    // same.
    EXPECT_EQ(mac::length(dotted), 2u);
    // Plain I is i, not the Turkish dotless ı.
    EXPECT_EQ(text(mac::lowercaseString(string(u"I"))), u"i");
    // Final sigma takes its own form.
    EXPECT_EQ(text(mac::lowercaseString(string(u"\u039F\u03A3\u039F\u03A3"))), u"\u03BF\u03C3\u03BF\u03C2");
    EXPECT_EQ(text(mac::lowercaseString(string(u"\u00C0\u0416 USB"))), u"\u00E0\u0436 usb");
    // Fullwidth letters stay fullwidth.
    EXPECT_EQ(text(mac::lowercaseString(string(u"\uFF35"))), u"\uFF55");
}

TEST_F(FoundationValuesTest, AsciiLowerCaseChangesOnlyTheCapitals) {
    // The characters on either side of A-Z and a-z stay as they are.
    EXPECT_EQ(text(mac::lowercaseString(string(u"@AZ[`az{ 3Dconnexion CadMouse\t~"))),
              u"@az[`az{ 3dconnexion cadmouse\t~");
    EXPECT_EQ(text(mac::lowercaseString(string(u""))), u"");
}

TEST_F(FoundationValuesTest, ReplacingOccurrences) {
    const mac::NSStringRef space = mac::constantString(" ");
    const mac::NSStringRef empty = mac::constantString("");
    EXPECT_EQ(text(mac::stringByReplacingOccurrencesOfString(string(u" blue  tooth "), space, empty)),
              u"bluetooth");
    // Only U+0020 matches here; the tab and the no-break space stay, though trimming would take
    // both at an end.
    EXPECT_EQ(text(mac::stringByReplacingOccurrencesOfString(string(u"a\tb\u00A0c"), space, empty)),
              u"a\tb\u00A0c");
    // Left to right, without overlap.
    EXPECT_EQ(text(mac::stringByReplacingOccurrencesOfString(string(u"aaa"), string(u"aa"), string(u"b"))),
              u"ba");
    // An empty target matches nowhere, so the text comes back unchanged.
    EXPECT_EQ(text(mac::stringByReplacingOccurrencesOfString(string(u"abc"), empty, string(u"x"))), u"abc");
}

TEST_F(FoundationValuesTest, ComparisonsAreByUtf16CodeUnit) {
    EXPECT_TRUE(mac::isEqualToString(string(u"cadmouse"), mac::constantString("cadmouse")));
    // Canonically equivalent but spelled differently.
    EXPECT_FALSE(mac::isEqualToString(string(u"\u00E9"), string(u"e\u0301")));
    EXPECT_FALSE(mac::isEqualToString(string(u"a"), nullptr));

    EXPECT_TRUE(mac::hasPrefix(string(u"cadmouse pro"), string(u"cadmouse ")));
    EXPECT_TRUE(mac::hasPrefix(string(u"cadmouse"), string(u"cadmouse")));
    EXPECT_FALSE(mac::hasPrefix(string(u"cadmouse"), string(u"cadmouse ")));
    // No string begins with the empty string, as on the platform.
    EXPECT_FALSE(mac::hasPrefix(string(u"cadmouse"), string(u"")));
    // A null receiver answers false, as a message to nil does.
    EXPECT_FALSE(mac::hasPrefix(nullptr, string(u"c")));
}

TEST_F(FoundationValuesTest, LengthsAndIndicesCountUtf16Units) {
    // U+1F5B1 is a surrogate pair, so the length is 2 + 1 = 3.
    EXPECT_EQ(mac::length(string(u"\U0001F5B1x")), 3u);
    EXPECT_EQ(mac::length(nullptr), 0u);
    const mac::NSStringRef product = string(u"3dconnexion cadmouse");
    // "3dconnexion " is 12 units long, so index 12 starts at the "c".
    EXPECT_EQ(text(mac::substringFromIndex(product, 12)), u"cadmouse");
    EXPECT_EQ(text(mac::substringFromIndex(product, 0)), u"3dconnexion cadmouse");
    // An index equal to the length, 12 + 8 = 20, is still valid and gives the empty string.
    EXPECT_EQ(text(mac::substringFromIndex(product, 20)), u"");
}

TEST_F(FoundationValuesTest, ResultsLiveUntilThePoolDrains) {
    auto* source = new sim::String(u"  3DConneXion \n");
    const mac::NSStringRef lowered = mac::lowercaseString(
        mac::stringByTrimmingCharactersInSet(sim::stringHandle(source), mac::whitespaceAndNewlineCharacterSet()));
    source->release();
    EXPECT_EQ(text(lowered), u"3dconnexion");
    EXPECT_GT(sim::Ledger::instance().outstanding(sim::Kind::string), 0u);
    // From here `lowered` dangles and must not be read.
    closePool();
    EXPECT_EQ(sim::Ledger::instance().outstanding(sim::Kind::string), 0u);
}

TEST_F(FoundationValuesTest, DictionaryLookupAndKinds) {
    // "Product" is given twice to show that the later value wins.
    mac::CFDictionaryRef dictionary = sim::newPropertyDictionary(
        {{"Product", "CadMouse"}, {"PrimaryUsage", 2}, {"Blob", sim::PropertyValue::data({1})}, {"Product", "Later"}});
    const mac::NSStringRef product = mac::constantString("Product");
    EXPECT_EQ(text(static_cast<mac::NSStringRef>(mac::objectForKey(dictionary, product))), u"Later");
    EXPECT_EQ(mac::objectForKey(dictionary, mac::constantString("product")), nullptr);
    EXPECT_EQ(mac::objectForKey(nullptr, product), nullptr);

    const mac::NSObjectRef usage = mac::objectForKey(dictionary, mac::constantString("PrimaryUsage"));
    const mac::NSObjectRef blob = mac::objectForKey(dictionary, mac::constantString("Blob"));
    EXPECT_TRUE(mac::isKindOfNSNumber(usage));
    EXPECT_FALSE(mac::isKindOfNSString(usage));
    // Data is neither a number nor a string, so neither check can stand in for the negation of the
    // other.
    EXPECT_FALSE(mac::isKindOfNSNumber(blob));
    EXPECT_FALSE(mac::isKindOfNSString(blob));
    EXPECT_FALSE(mac::isKindOfNSNumber(nullptr));
    EXPECT_FALSE(mac::isKindOfNSString(nullptr));
    // `usage` and `blob` are borrowed from the dictionary, so it is released only after their last
    // use.
    mac::CFRelease(dictionary);
}

TEST_F(FoundationValuesTest, NumbersRememberWhatTheyHold) {
    // The C++ type of the argument decides what the number holds: bool, integer or double.
    auto number = [](sim::PropertyValue value) {
        sim::Object* made = sim::newPropertyObject(value);
        made->autorelease();
        return sim::handle<mac::NSNumberRef>(made);
    };
    const mac::NSNumberRef yes = number(true);
    EXPECT_FALSE(mac::isFloatingPoint(yes));
    EXPECT_EQ(mac::longLongValue(yes), 1);
    EXPECT_EQ(mac::doubleValue(yes), 1.0);
    EXPECT_EQ(mac::longLongValue(number(false)), 0);

    // This is 2^32 + 1, which would read as 1 if cut to 32 bits; a double holds it exactly.
    const mac::NSNumberRef big = number(4294967297LL);
    EXPECT_FALSE(mac::isFloatingPoint(big));
    EXPECT_EQ(mac::longLongValue(big), 4294967297LL);
    EXPECT_EQ(mac::doubleValue(big), 4294967297.0);

    const mac::NSNumberRef fraction = number(-2.7);
    EXPECT_TRUE(mac::isFloatingPoint(fraction));
    EXPECT_EQ(mac::doubleValue(fraction), -2.7);
    // Truncation is towards zero; rounding down would give -3.
    EXPECT_EQ(mac::longLongValue(fraction), -2);
    // What has no 64-bit integer value still reads as one, defined.
    EXPECT_EQ(mac::longLongValue(number(std::numeric_limits<double>::quiet_NaN())), 0);
    // Values beyond the 64-bit range clamp to its nearest end. A bare C++ cast would be undefined
    // here.
    EXPECT_EQ(mac::longLongValue(number(1e300)), std::numeric_limits<long long>::max());
    EXPECT_EQ(mac::longLongValue(number(-1e300)), std::numeric_limits<long long>::min());
    // Clamping belongs to the integer reading alone; as a double, infinity stays infinite.
    EXPECT_TRUE(std::isinf(mac::doubleValue(number(std::numeric_limits<double>::infinity()))));
}

}  // namespace
}  // namespace halvorin::testing
