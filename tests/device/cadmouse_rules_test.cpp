/*
 * Checks the rules that decide from a property dictionary alone whether a device is a CadMouse,
 * and the number conversion for 32-bit integers. A rule case is a short list of changes to the
 * base case cadMouse(): changed() applies them, and judge() builds the dictionary, gets the
 * decision inside its own pool and verifies that nothing stays alive. The last test hands single
 * values straight to int32ValueOf to pin down truncation and range at their exact limits.
 */
#include "device/cadmouse_rules.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/machine_fixture.h"
#include "tests/support/test_devices.h"

namespace halvorin::testing {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// One change to the base case: a key set to a value, or taken away.
struct Change {
    std::string key;
    // Empty means that the key is removed, which differs from a key whose value is an empty
    // string.
    std::optional<sim::PropertyValue> value;
};
Change set(std::string key, sim::PropertyValue value) { return {std::move(key), std::move(value)}; }
Change absent(std::string key) { return {std::move(key), std::nullopt}; }

// Starts from a fresh base case on each call, so cases cannot affect each other. Changes apply in
// order, and a later one for the same key wins.
sim::PropertyList changed(const std::vector<Change>& changes) {
    sim::PropertyList properties = cadMouse();
    for (const Change& change : changes) {
        // The old entry goes first in either case, so setting a key replaces it and never leaves
        // it in the list twice. Keys are compared exactly: "manufacturer" is added beside
        // "Manufacturer" and does not replace it.
        std::erase_if(properties, [&](const auto& entry) { return entry.first == change.key; });
        if (change.value) {
            properties.emplace_back(change.key, *change.value);
        }
    }
    return properties;
}

struct RuleCase {
    const char* what;
    std::vector<Change> changes;
    bool accepted;
};

class CadMouseRulesTest : public MachineTest {
protected:
    // Judges one dictionary as the classifier does, inside a pool of its own,
    // and checks that the decision left nothing alive.
    static bool judge(const sim::PropertyList& properties) {
        // The dictionary belongs to this function, which releases it below once the decision is
        // made.
        mac::CFDictionaryRef dictionary = sim::newPropertyDictionary(properties);
        bool accepted = false;
        {
            // The pool has to end before the check for live objects. Temporaries that the decision
            // autoreleased live until the pool drains and would otherwise be counted as left
            // behind.
            mac::AutoreleasePool pool;
            accepted = matchesCadMouseProperties(dictionary);
        }
        // Released after the pool and before the check, so that whatever is still alive then was
        // left by the decision and not by this helper.
        mac::CFRelease(dictionary);
        expectNothingHeld();
        return accepted;
    }
};

TEST_F(CadMouseRulesTest, JudgesEachVariationOfTheBaseCase) {
    // Text is trimmed and lower-cased before it is compared. "CadMouse \n" becomes "cadmouse" and
    // passes, while "CadMouseX" fails because a further word needs a space before it. The maker's
    // name and one space are dropped from the front of a product once, so a second space stays and
    // spoils the match. In a transport plain spaces go, so "U S B" becomes "usb", but a tab or
    // no-break space inside it stays. U+0130 lower-cases to i and a combining dot, one character
    // too many to match.
    const std::vector<RuleCase> cases = {
        {"the base case", {}, true},
        {"Pro Wireless over Bluetooth Low Energy",
         {set("Product", "3Dconnexion CadMouse Pro Wireless"), set("Transport", "Bluetooth Low Energy")},
         true},
        {"manufacturer in capitals, two leading spaces, trailing line feed",
         {set("Manufacturer", "  3DCONNEXION\n")},
         true},
        {"bluetooth in mixed case with spaces around it", {set("Transport", "  bLUEtOOTH ")}, true},
        {"product joined to a further word", {set("Product", "CadMouseX")}, false},
        {"two spaces after the maker prefix", {set("Product", "3Dconnexion  CadMouse")}, false},
        {"the maker's name alone as product", {set("Product", "3Dconnexion")}, false},
        {"manufacturer with a suffix", {set("Manufacturer", "3Dconnexion Inc.")}, false},
        {"manufacturer with a space inside", {set("Manufacturer", "3D connexion")}, false},
        {"Bluetooth LE", {set("Transport", "Bluetooth LE")}, false},
        {"a tab inside the transport stays", {set("Transport", "Bluetooth\tLow Energy")}, false},
        {"transport absent", {absent("Transport")}, false},
        {"product a number", {set("Product", 1)}, false},
        {"usage page given as a string", {set("PrimaryUsagePage", "1")}, false},
        {"keyboard usage", {set("PrimaryUsage", 6)}, false},
        {"pointer usage", {set("PrimaryUsage", 1)}, false},
        {"extra keys of every kind",
         {set("VendorID", 9583), set("ProductID", 50735), set("SerialNumber", "0123456789"),
          set("ReportDescriptor", sim::PropertyValue::data({0x05, 0x01, 0x09, 0x02})),
          set("Built-In", false), set("ReportInterval", 8000.0),
          // Keys are case-sensitive: this one is not the manufacturer.
          set("manufacturer", "Logitech")},
         true},

        // Further forms of the product and transport.
        {"further words after cadmouse", {set("Product", "CadMouse Compact Wireless")}, true},
        {"product with trailing white space", {set("Product", "CadMouse \n")}, true},
        {"maker prefix dropped once only", {set("Product", "3Dconnexion 3Dconnexion CadMouse")}, false},
        {"maker prefix glued to the product", {set("Product", "3DconnexionCadMouse")}, false},
        {"spaces inside the transport go", {set("Transport", "U S B")}, true},
        {"no-break space inside the transport stays", {set("Transport", "U\u00A0SB")}, false},
        {"transport unknown", {set("Transport", "SPI")}, false},

        // Missing and mistyped keys.
        {"manufacturer absent", {absent("Manufacturer")}, false},
        {"product absent", {absent("Product")}, false},
        {"manufacturer as data", {set("Manufacturer", sim::PropertyValue::data({'3', 'D'}))}, false},
        {"transport a number", {set("Transport", 1)}, false},
        {"usage page absent", {absent("PrimaryUsagePage")}, false},
        {"usage absent", {absent("PrimaryUsage")}, false},
        {"usage as data", {set("PrimaryUsage", sim::PropertyValue::data({2}))}, false},
        {"usage given as a string", {set("PrimaryUsage", "2")}, false},

        // Trimming takes the platform's white-space-and-newline set (Core
        // Foundation's table, zero width space included), and nothing else.
        {"NEL around the manufacturer", {set("Manufacturer", "\u00853Dconnexion\u0085")}, true},
        {"no-break spaces around the manufacturer", {set("Manufacturer", "\u00A03Dconnexion\u00A0")}, true},
        {"line and paragraph separators around the transport", {set("Transport", "\u2028USB\u2029")}, true},
        {"ideographic spaces around the product", {set("Product", "\u3000CadMouse\u3000")}, true},
        {"C0 white space before the manufacturer", {set("Manufacturer", "\t\v\f\r 3Dconnexion")}, true},
        {"zero width space after the product", {set("Product", "CadMouse\u200B")}, true},
        {"zero width spaces around the manufacturer", {set("Manufacturer", "\u200B3Dconnexion\u200B")}, true},
        {"zero width non-joiner is not white space", {set("Product", "CadMouse\u200C")}, false},
        {"byte order mark is not white space", {set("Manufacturer", "\uFEFF3Dconnexion")}, false},

        // Lower case is Unicode's default mapping: only a name that becomes
        // the ASCII literal matches.
        {"manufacturer all capitals", {set("Manufacturer", "3DCONNEXION")}, true},
        {"product and transport all capitals",
         {set("Product", "CADMOUSE PRO"), set("Transport", "BLUETOOTH LOW ENERGY")},
         true},
        {"capital I with dot above", {set("Manufacturer", "3DCONNEX\u0130ON")}, false},
        {"dotless i", {set("Manufacturer", "3dconnex\u0131on")}, false},
        {"Greek capital iota and omicron", {set("Manufacturer", "3DCONNEX\u0399\u039FN")}, false},
        {"Cyrillic look-alikes", {set("Manufacturer", "3D\u0441\u043Ennex\u0456on")}, false},
        {"fullwidth USB", {set("Transport", "\uFF35\uFF33\uFF22")}, false},

        // A boolean counts as 1 or 0.
        {"usage page true", {set("PrimaryUsagePage", true)}, true},
        {"usage true", {set("PrimaryUsage", true)}, false},
        {"usage page false", {set("PrimaryUsagePage", false)}, false},

        // Floating-point values are truncated toward zero.
        {"usage page 1.9", {set("PrimaryUsagePage", 1.9)}, true},
        {"usage 2.7", {set("PrimaryUsage", 2.7)}, true},
        {"usage 2.0", {set("PrimaryUsage", 2.0)}, true},
        {"usage 1.999", {set("PrimaryUsage", 1.999)}, false},
        {"usage page 0.99", {set("PrimaryUsagePage", 0.99)}, false},
        {"usage page -0.5", {set("PrimaryUsagePage", -0.5)}, false},

        // Values with no 32-bit integer value are never 1 or 2.
        {"usage page NaN", {set("PrimaryUsagePage", kNaN)}, false},
        {"usage NaN", {set("PrimaryUsage", kNaN)}, false},
        {"usage page +infinity", {set("PrimaryUsagePage", kInfinity)}, false},
        {"usage -infinity", {set("PrimaryUsage", -kInfinity)}, false},
        {"usage page 2^32+1", {set("PrimaryUsagePage", 4294967297LL)}, false},
        {"usage 2^32+2", {set("PrimaryUsage", 4294967298LL)}, false},
        {"usage page 1-2^32", {set("PrimaryUsagePage", -4294967295LL)}, false},
        {"usage page 2^32+1 as floating point", {set("PrimaryUsagePage", 4294967297.0)}, false},
        {"usage 2^32+2 as floating point", {set("PrimaryUsage", 4294967298.0)}, false},
        {"usage page 2147483648.5", {set("PrimaryUsagePage", 2147483648.5)}, false},
        {"usage 2147483648.5", {set("PrimaryUsage", 2147483648.5)}, false},
    };
    // The numeric cases follow from truncation and range. Usage 2.7 becomes 2 and passes, 1.999
    // becomes 1 and fails; true counts as 1, which suits the usage page but not the usage. The
    // values around 2^32 guard against keeping only the low 32 bits: 4294967297 would then turn
    // into 1, 4294967298 into 2, and -4294967295 into 1, and all three would be accepted.
    for (const RuleCase& rule : cases) {
        SCOPED_TRACE(rule.what);
        // EXPECT lets the loop go on after a mismatch, so one run lists every rule that broke,
        // each under its own name.
        EXPECT_EQ(judge(changed(rule.changes)), rule.accepted);
    }
}

TEST_F(CadMouseRulesTest, NoDictionaryIsNoCadMouse) {
    mac::AutoreleasePool pool;
    // A missing dictionary is ordinary input and is answered with false.
    EXPECT_FALSE(matchesCadMouseProperties(nullptr));
}

TEST_F(CadMouseRulesTest, SameDictionarySameAnswer) {
    mac::CFDictionaryRef dictionary = sim::newPropertyDictionary(cadMouse());
    {
        mac::AutoreleasePool pool;
        // Asked twice within one pool, so a first call that altered the dictionary would show in
        // the second answer.
        EXPECT_TRUE(matchesCadMouseProperties(dictionary));
        EXPECT_TRUE(matchesCadMouseProperties(dictionary));
    }
    // Only read: the dictionary still holds its five values.
    EXPECT_EQ(sim::dictionaryFrom(dictionary)->size(), 5u);
    // Released only after its size has been read; that the two decisions kept no reference of
    // their own is what the next check shows.
    mac::CFRelease(dictionary);
    expectNothingHeld();
}

// One value for int32ValueOf. An empty expected means that the value has no 32-bit integer, which
// is a different answer from 0: false, -0.5 and negative zero all give 0.
struct IntegerCase {
    const char* what;
    sim::PropertyValue number;
    std::optional<std::int32_t> expected;
};

TEST_F(CadMouseRulesTest, Int32ValueOfTruncatesAndRefusesWhatDoesNotFit) {
    // The limits are -2147483648 and 2147483647; the range is not symmetric, so both ends have
    // cases of their own.
    constexpr auto lowest = std::numeric_limits<std::int32_t>::min();
    constexpr auto highest = std::numeric_limits<std::int32_t>::max();
    // The range applies to the truncated value. 2147483647.9 truncates to 2147483647 and fits,
    // while 2147483648.0 does not; -2147483648.9 truncates to the lowest integer and fits, while
    // -2147483649.0 does not. Comparing the untruncated number with the two limits would wrongly
    // refuse both of the fitting ones. Out-of-range numbers, NaN and the infinities have to be
    // sorted out before any cast, because C++ leaves such a conversion to an integer undefined.
    const std::vector<IntegerCase> cases = {
        {"one", 1, 1},
        {"minus one", -1, -1},
        {"largest 32-bit integer", static_cast<long long>(highest), highest},
        {"smallest 32-bit integer", static_cast<long long>(lowest), lowest},
        {"2^31", 2147483648LL, std::nullopt},
        {"-2^31-1", -2147483649LL, std::nullopt},
        {"2^32+1", 4294967297LL, std::nullopt},
        {"largest 64-bit integer", std::numeric_limits<long long>::max(), std::nullopt},
        {"smallest 64-bit integer", std::numeric_limits<long long>::min(), std::nullopt},
        {"true", true, 1},
        {"false", false, 0},
        {"1.9", 1.9, 1},
        {"-1.9", -1.9, -1},
        {"-0.5", -0.5, 0},
        {"negative zero", -0.0, 0},
        {"just below 2^31", 2147483647.9, highest},
        {"2^31 exactly", 2147483648.0, std::nullopt},
        {"2147483648.5", 2147483648.5, std::nullopt},
        {"just above -2^31-1", -2147483648.9, lowest},
        {"-2^31-1 as floating point", -2147483649.0, std::nullopt},
        {"1e300", 1e300, std::nullopt},
        {"NaN", kNaN, std::nullopt},
        {"+infinity", kInfinity, std::nullopt},
        {"-infinity", -kInfinity, std::nullopt},
    };
    for (const IntegerCase& integer : cases) {
        SCOPED_TRACE(integer.what);
        // The new object belongs to the test and is released at the end of each round.
        sim::Object* number = sim::newPropertyObject(integer.number);
        // Compares optionals, so an empty result matches only an empty expectation and never a 0.
        EXPECT_EQ(int32ValueOf(sim::handle<mac::NSNumberRef>(number)), integer.expected);
        number->release();
    }
    // By now each number has been released, so anything still alive was left by the conversion.
    expectNothingHeld();
}

}  // namespace
}  // namespace halvorin::testing
