#include "device/property_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/sim/control/property_values.h"
#include "platform/sim/control/string.h"
#include "tests/support/machine_fixture.h"

namespace halvorin::testing {
namespace {

using PropertyTextTest = MachineTest;

QuotedText quote(std::u16string text) {
    auto* string = new sim::String(std::move(text));
    QuotedText quoted = quotedText(sim::stringHandle(string));
    string->release();
    return quoted;
}

TEST_F(PropertyTextTest, StringsAreQuotedInAsciiAsTheScenarioLanguageReadsThem) {
    struct Case {
        std::u16string text;
        const char* quoted;
        bool replaced;
    };
    const Case cases[] = {
        {u"CadMouse", "\"CadMouse\"", false},
        {u"", "\"\"", false},
        {u"say \"hi\" \\ there", "\"say \\\"hi\\\" \\\\ there\"", false},
        {u"a\tb\nc\rd", "\"a\\tb\\nc\\u{D}d\"", false},
        {u"CadMouse\u200B", "\"CadMouse\\u{200B}\"", false},
        {u"\u00A0USB ", "\"\\u{A0}USB \"", false},
        {u"Caf\u00E9 e\u0301", "\"Caf\\u{E9} e\\u{301}\"", false},
        {u"\U0001F5B1", "\"\\u{1F5B1}\"", false},
        {std::u16string(u"x") + char16_t{0}, "\"x\\u{0}\"", false},
        // DEL is a control character like the C0 ones below it.
        {std::u16string(u"a") + char16_t{0x7F} + u"b", "\"a\\u{7F}b\"", false},
        {std::u16string(u"a") + char16_t{0xDC00} + u"b", "\"a\\u{FFFD}b\"", true},
        {std::u16string(u"a") + char16_t{0xD800}, "\"a\\u{FFFD}\"", true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.quoted);
        const QuotedText quoted = quote(row.text);
        EXPECT_EQ(quoted.text, row.quoted);
        EXPECT_EQ(quoted.replacedSurrogate, row.replaced);
        for (char c : quoted.text) {
            EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "not printable ASCII: " << static_cast<int>(c);
        }
    }
    expectNothingHeld();
}

TEST_F(PropertyTextTest, FractionsAreTheShortestDigitsThatReadBack) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {2.0, "2.0"},
        {0.1, "0.1"},
        {1.5, "1.5"},
        {-0.25, "-0.25"},
        {-0.0, "-0.0"},
        {0.0, "0.0"},
        {1e21, "1000000000000000000000.0"},
        {123456.789, "123456.789"},
        {0.000125, "0.000125"},
        {static_cast<double>(0.1f), "0.10000000149011612"},
        {2147483648.0, "2147483648.0"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(fractionText(row.value), row.text);
    }
    // Read back, every one is the same double, at the ends of the range too.
    for (double value : {std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
                         std::numeric_limits<double>::denorm_min(), -1e-300, 9007199254740993.0, 2.999999}) {
        const std::string text = fractionText(value);
        SCOPED_TRACE(text);
        ASSERT_NE(text.find('.'), std::string::npos);
        EXPECT_EQ(text.find('e'), std::string::npos);
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), value);
    }
}

TEST_F(PropertyTextTest, NumbersAreWrittenByTheirKind) {
    struct Case {
        sim::Number* number;
        const char* text;
    };
    const Case cases[] = {
        {sim::Number::newInteger(2), "2"},
        {sim::Number::newInteger(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
        {sim::Number::newBoolean(true), "true"},
        {sim::Number::newBoolean(false), "false"},
        {sim::Number::newFloating(2.0), "2.0"},
        {sim::Number::newFloating(std::numeric_limits<double>::quiet_NaN()), "nan"},
        {sim::Number::newFloating(-std::numeric_limits<double>::infinity()), "-infinity"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(numberText(sim::handle<mac::NSNumberRef>(row.number)), row.text);
        row.number->release();
    }
    expectNothingHeld();
}

}  // namespace
}  // namespace halvorin::testing
