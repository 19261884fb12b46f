// Strings as the device rules and the status texts use them: trimming with
// the white-space-and-newline set, lower-casing, prefix and equality tests,
// the space removal, the dropped prefix, concatenation, and lengths counted
// in UTF-16 code units; and the code units one at a time, as
// halvorin-report writes a string out.
#include <gtest/gtest.h>

#include <string>

#include "agent/appkit_services.h"
#include "device/foundation_values.h"
#include "tests/platform/contract/contract_services.h"
#include "tests/platform/contract/contract_test.h"

namespace contract {
namespace {

using StringsTest = ContractTest;

mac::NSStringRef text(const char* utf8) { return mac::constantString(utf8); }

// What trimming takes from both ends and what it leaves. The set is
// documented as Unicode's Z* categories (the space separators, U+2028 and
// U+2029), U+000A to U+000D and U+0085; Core Foundation's published table of
// it (CFUniChar.c) also has the tab and U+200B, and that table is what runs.
TEST_F(StringsTest, TrimmingTakesTheWhiteSpaceAndNewlineSetFromBothEnds) {
    struct Case {
        const char* name;
        const char* input;
        std::u16string trimmed;
        const char* onlyAMac;
    };
    const Case cases[] = {
        {"space", "  a b ", u"a b", nullptr},
        {"line feed and carriage return", "\n\r a b\r\n", u"a b", nullptr},
        {"line tabulation and form feed", "\v\fa b\f\v", u"a b", nullptr},
        {"next line U+0085", "\u0085a b\u0085", u"a b", nullptr},
        {"no-break space U+00A0", "\u00A0a b\u00A0", u"a b", nullptr},
        {"ogham space mark U+1680", "\u1680a b\u1680", u"a b", nullptr},
        {"en quad U+2000 and hair space U+200A", "\u2000a b\u200A", u"a b", nullptr},
        {"line and paragraph separators U+2028 U+2029", "\u2028a b\u2029", u"a b", nullptr},
        {"narrow no-break and medium mathematical spaces", "\u202Fa b\u205F", u"a b", nullptr},
        {"ideographic space U+3000", "\u3000a b\u3000", u"a b", nullptr},
        {"character tabulation", "\ta b\t", u"a b",
         "the documented set (Z*, U+000A to U+000D, U+0085) leaves U+0009 out, though the plain white-space "
         "set names it; Core Foundation's published table has it, and the simulator follows that table"},
        {"zero width space U+200B", "\u200Ba b\u200B", u"a b",
         "U+200B has been a format character, outside Z*, since Unicode 4.0.1, so the documented set leaves it "
         "out; Core Foundation's published table (U+2000 to U+200B) has it, and the simulator follows that table"},
        {"white space inside stays", " \t a \n b \u3000", u"a \n b", nullptr},
        {"nothing but white space", " \t\u3000\n", u"", nullptr},
        {"a character outside the BMP stays whole", "\U0001F5B1 \u2028", u"\U0001F5B1", nullptr},
        {"information separator U+001F is not white space", "\u001Fa\u001F", u"\u001Fa\u001F", nullptr},
        {"zero width no-break space U+FEFF is not white space", "\uFEFFa\uFEFF", u"\uFEFFa\uFEFF", nullptr},
        {"zero width non-joiner U+200C, just past the table's spaces, is not white space", "\u200Ca\u200C",
         u"\u200Ca\u200C", nullptr},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(caseNote(row.name, row.onlyAMac));
        const mac::NSStringRef trimmed =
            mac::stringByTrimmingCharactersInSet(text(row.input), mac::whitespaceAndNewlineCharacterSet());
        EXPECT_EQ(codeUnits(characters(trimmed)), codeUnits(row.trimmed));
    }
}

// The canonical mapping, tailored to no locale; the result may be longer
// than the text.
TEST_F(StringsTest, LowerCaseIsTheCanonicalMapping) {
    struct Case {
        const char* name;
        const char* input;
        std::u16string lowered;
        const char* onlyAMac;
    };
    const Case cases[] = {
        {"ASCII", "3DConneXion CadMouse USB", u"3dconnexion cadmouse usb", nullptr},
        {"capital I is i, not the Turkish dotless one", "I", u"i", nullptr},
        {"Latin and Cyrillic capitals", "\u00C0\u00C5\u0416 BT", u"\u00E0\u00E5\u0436 bt", nullptr},
        {"capital I with dot above grows to two units", "\u0130", u"i\u0307",
         "the reference says a case mapping may change a string's length, not what this letter maps to; the "
         "simulator follows Unicode's unconditional special casing"},
        {"final sigma", "\u039F\u03A3", u"\u03BF\u03C2",
         "whether the mapping takes a sigma's place in the word into account is not documented"},
        {"a capital outside the BMP", "\U00010400", u"\U00010428",
         "case mapping of characters outside the Basic Multilingual Plane is not documented"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(caseNote(row.name, row.onlyAMac));
        const mac::NSStringRef lowered = mac::lowercaseString(text(row.input));
        EXPECT_EQ(codeUnits(characters(lowered)), codeUnits(row.lowered));
        EXPECT_EQ(mac::length(lowered), row.lowered.size());
    }
}

TEST_F(StringsTest, PrefixAndEquality) {
    struct Case {
        const char* name;
        const char* string;
        const char* other;
        bool hasPrefix;
        bool isEqual;
        const char* onlyAMac;
    };
    const Case cases[] = {
        {"the same text", "cadmouse", "cadmouse", true, true, nullptr},
        {"a longer text", "cadmouse pro", "cadmouse ", true, false, nullptr},
        {"a prefix longer than the text", "cadmouse", "cadmouse ", false, false, nullptr},
        {"case matters", "CadMouse", "cad", false, false, nullptr},
        // The reference: hasPrefix: answers NO for an empty prefix.
        {"the empty prefix", "cadmouse", "", false, false, nullptr},
        // The reference: isEqualToString: compares literally.
        {"precomposed and decomposed e acute", "\u00E9", "e\u0301", false, false, nullptr},
        {"a decomposed text does not begin with the precomposed letter", "e\u0301x", "\u00E9", false, false,
         "hasPrefix: is documented as an anchored search, and such a search without the literal option takes "
         "canonically equivalent sequences as equal; the simulator compares code units"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(caseNote(row.name, row.onlyAMac));
        EXPECT_EQ(mac::hasPrefix(text(row.string), text(row.other)), row.hasPrefix);
        EXPECT_EQ(mac::isEqualToString(text(row.string), text(row.other)), row.isEqual);
    }
}

TEST_F(StringsTest, LengthsCountUtf16CodeUnits) {
    struct Case {
        const char* input;
        mac::NSUInteger length;
    };
    const Case cases[] = {
        {"", 0}, {"usb", 3}, {"\u00C5", 1}, {"e\u0301", 2}, {"\U0001F5B1", 2}, {"Halvorin \u2014 ", 11},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.input);
        EXPECT_EQ(mac::length(text(row.input)), row.length);
    }
}

TEST_F(StringsTest, EachCharacterIsACodeUnit) {
    struct Case {
        const char* input;
        std::u16string units;
    };
    const Case cases[] = {
        {"USB", u"USB"},
        // Decomposed: a letter and its combining accent.
        {"e\u0301", u"e\u0301"},
        // Beyond the Basic Multilingual Plane: a surrogate pair.
        {"\U0001F5B1", u"\xD83D\xDDB1"},
        // Invisible, and a character of the trimming set.
        {"Cad\u200BMouse\u00A0", u"Cad\u200BMouse\u00A0"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.input);
        const mac::NSStringRef string = text(row.input);
        std::u16string read;
        for (mac::NSUInteger at = 0; at < mac::length(string); ++at) {
            read.push_back(static_cast<char16_t>(mac::characterAtIndex(string, at)));
        }
        EXPECT_EQ(read, row.units) << codeUnits(read);
    }
}

TEST_F(StringsTest, SpaceRemovalDroppedPrefixAndConcatenation) {
    // Only U+0020 goes; a tab and a no-break space stay.
    EXPECT_EQ(codeUnits(characters(mac::stringByReplacingOccurrencesOfString(
                  text(" Bluetooth Low Energy "), text(" "), text("")))),
              codeUnits(u"BluetoothLowEnergy"));
    EXPECT_EQ(codeUnits(characters(
                  mac::stringByReplacingOccurrencesOfString(text("a\tb\u00A0c"), text(" "), text("")))),
              codeUnits(u"a\tb\u00A0c"));

    const mac::NSStringRef product = text("3dconnexion cadmouse");
    EXPECT_EQ(codeUnits(characters(mac::substringFromIndex(product, 12))), codeUnits(u"cadmouse"));
    EXPECT_EQ(mac::length(mac::substringFromIndex(product, mac::length(product))), 0u);

    const mac::NSStringRef joined = mac::stringByAppendingString(text("Halvorin \u2014 "), text("Remapping active"));
    EXPECT_EQ(codeUnits(characters(joined)), codeUnits(u"Halvorin \u2014 Remapping active"));
}

}  // namespace
}  // namespace contract
