#include "simulator/scenario/number.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <system_error>

#include "simulator/scenario/syntax_error.h"

namespace simulator::scenario {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

constexpr std::uint64_t kNegativeLimit = std::uint64_t{1} << 63;  // |INT64_MIN|

// The magnitude, or nullopt if it does not fit 64 bits.
std::optional<std::uint64_t> magnitudeOf(const NumberText& number) {
    std::uint64_t value = 0;
    const char* first = number.digits.data();
    const char* last = first + number.digits.size();
    const auto [end, error] = std::from_chars(first, last, value, number.hexadecimal ? 16 : 10);
    if (error != std::errc{} || end != last) return std::nullopt;
    return value;
}

std::string spelled(const NumberText& number) { return std::string(number.spelling); }

}  // namespace

std::optional<NumberText> numberText(std::string_view word) {
    NumberText number;
    number.spelling = word;
    std::string_view rest = word;
    if (!rest.empty() && rest[0] == '-') {
        number.negative = true;
        rest.remove_prefix(1);
    }
    if (rest.size() > 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
        if (number.negative) return std::nullopt;
        number.hexadecimal = true;
        number.digits = rest.substr(2);
        for (char c : number.digits) {
            if (!isHexDigit(c)) return std::nullopt;
        }
        return number;
    }
    const std::size_t point = rest.find('.');
    const std::string_view whole = rest.substr(0, point);
    if (whole.empty()) return std::nullopt;
    for (char c : whole) {
        if (!isDigit(c)) return std::nullopt;
    }
    if (point != std::string_view::npos) {
        const std::string_view part = rest.substr(point + 1);
        if (part.empty()) return std::nullopt;
        for (char c : part) {
            if (!isDigit(c)) return std::nullopt;
        }
        number.fraction = true;
    }
    number.digits = rest;
    return number;
}

std::uint64_t toUnsigned(const NumberText& number, std::string_view what) {
    if (number.fraction) {
        throw SyntaxError{std::string(what) + " must be an integer, not " + spelled(number)};
    }
    if (number.negative) {
        throw SyntaxError{std::string(what) + " cannot be negative (" + spelled(number) + ")"};
    }
    const auto value = magnitudeOf(number);
    if (!value) {
        throw SyntaxError{std::string(what) + " " + spelled(number) +
                          " is out of range (at most 18446744073709551615)"};
    }
    return *value;
}

std::int64_t toSigned(const NumberText& number, std::string_view what) {
    if (number.fraction) {
        throw SyntaxError{std::string(what) + " must be an integer, not " + spelled(number)};
    }
    const auto value = magnitudeOf(number);
    const std::uint64_t limit = number.negative ? kNegativeLimit : kNegativeLimit - 1;
    if (!value || *value > limit) {
        throw SyntaxError{std::string(what) + " " + spelled(number) +
                          " is out of range (-9223372036854775808 to 9223372036854775807)"};
    }
    if (number.negative) {
        // -(2^63) has no positive counterpart, so negate in unsigned first.
        return static_cast<std::int64_t>(~*value + 1);
    }
    return static_cast<std::int64_t>(*value);
}

double toDouble(const NumberText& number, std::string_view what) {
    if (number.hexadecimal) {
        const auto value = magnitudeOf(number);
        if (!value) {
            throw SyntaxError{std::string(what) + " " + spelled(number) +
                              " is out of range (at most 0xFFFFFFFFFFFFFFFF)"};
        }
        return static_cast<double>(*value);
    }
    // Decimal integers and fractions alike, already checked to be digits
    // with at most one point: strtod rounds correctly. The simulator never
    // sets a locale, so the point is a full stop. A value too large for a
    // double, or so small that nothing of it is left, is out of range; one
    // that only loses precision (a subnormal) is not.
    const std::string text(number.spelling);
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size()) {
        throw SyntaxError{std::string(what) + " must be a number, not " + spelled(number)};
    }
    if (errno == ERANGE && (value == 0.0 || std::isinf(value))) {
        throw SyntaxError{std::string(what) + " " + spelled(number) + " is out of range for a double"};
    }
    return value;
}

IntegerValue toInteger(const NumberText& number) {
    const auto value = magnitudeOf(number);
    if (!value) {
        throw SyntaxError{"integer " + spelled(number) +
                          " is out of range (at most 18446744073709551615)"};
    }
    if (number.negative && *value > kNegativeLimit) {
        throw SyntaxError{"integer " + spelled(number) +
                          " is out of range (at least -9223372036854775808)"};
    }
    return IntegerValue{number.negative && *value != 0, *value};
}

}  // namespace simulator::scenario
