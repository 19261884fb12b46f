// Numbers as a scenario writes them: a decimal or 0x hexadecimal integer, or
// a decimal fraction such as 1.5; a minus sign in front of a decimal one.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace simulator::scenario {

struct NumberText {
    bool negative = false;
    bool hexadecimal = false;
    bool fraction = false;      // has a decimal point
    std::string_view spelling;  // the whole word, sign included
    std::string_view digits;    // without sign and 0x
};

// The word's form as a number, if it has one.
std::optional<NumberText> numberText(std::string_view word);

// Conversions; each throws SyntaxError naming `what` when the number is not
// of that kind or is out of its range.
std::uint64_t toUnsigned(const NumberText& number, std::string_view what);
std::int64_t toSigned(const NumberText& number, std::string_view what);
// The nearest double; an integer converts exactly where a double can hold it.
double toDouble(const NumberText& number, std::string_view what);

// For values kept as given: sign and size of an integer up to 2^64 - 1, or
// down to -2^63.
struct IntegerValue {
    bool negative = false;
    std::uint64_t magnitude = 0;
};
IntegerValue toInteger(const NumberText& number);

}  // namespace simulator::scenario
