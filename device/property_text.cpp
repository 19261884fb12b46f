/*
 * Turns property values into printable ASCII text for a reader. valueDescription picks the wording
 * by kind and hands strings to shownText, numbers to numberText and data to a byte dump. Strings
 * are first quoted and escaped in full, then cut to the display limit by stepping over whole
 * escapes. Data bytes go through the same escaping as characters. Nothing is kept between calls,
 * and the values are only read.
 */
#include "device/property_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace halvorin {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void appendEscape(std::string& out, char32_t codePoint) {
    char digits[8];
    int count = 0;
    do {
        digits[count++] = kHexDigits[codePoint & 0xF];
        codePoint >>= 4;
    } while (codePoint != 0);
    out += "\\u{";
    while (count > 0) {
        out.push_back(digits[--count]);
    }
    out.push_back('}');
}

// Quotes and backslashes are escaped, so a bare backslash in the output can only begin an escape;
// quotedPrefixLength depends on that.
void appendCharacter(std::string& out, char32_t c) {
    switch (c) {
    case U'"': out += "\\\""; return;
    case U'\\': out += "\\\\"; return;
    case U'\t': out += "\\t"; return;
    case U'\n': out += "\\n"; return;
    default: break;
    }
    if (c >= 0x20 && c < 0x7F) {
        out.push_back(static_cast<char>(c));
    } else {
        appendEscape(out, c);
    }
}

bool isLeadSurrogate(mac::unichar unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isTrailSurrogate(mac::unichar unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

QuotedText quotedText(mac::NSStringRef string) {
    QuotedText quoted;
    quoted.text.push_back('"');
    const mac::NSUInteger length = mac::length(string);
    for (mac::NSUInteger at = 0; at < length; ++at) {
        const mac::unichar unit = mac::characterAtIndex(string, at);
        if (isLeadSurrogate(unit) && at + 1 < length) {
            const mac::unichar next = mac::characterAtIndex(string, at + 1);
            if (isTrailSurrogate(next)) {
                // A pair becomes one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
                // 0x1F600. The extra step below keeps the trail unit from being read again as a
                // lone one.
                appendCharacter(quoted.text, 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (char32_t{next} - 0xDC00));
                ++at;
                continue;
            }
        }
        if (isLeadSurrogate(unit) || isTrailSurrogate(unit)) {
            // The flag tells a replaced lone surrogate from a U+FFFD that really stood in the
            // string, since both are written alike.
            quoted.replacedSurrogate = true;
            appendCharacter(quoted.text, 0xFFFD);
            continue;
        }
        appendCharacter(quoted.text, unit);
    }
    quoted.text.push_back('"');
    return quoted;
}

std::optional<std::size_t> quotedPrefixLength(std::string_view quoted, std::size_t count, std::size_t& characters) {
    std::optional<std::size_t> end;
    characters = 0;
    // Past the opening quote, up to the closing one.
    for (std::size_t at = 1; at + 1 < quoted.size(); ++characters) {
        if (characters == count) {
            end = at;
        }
        if (quoted[at] != '\\') {
            ++at;
        } else if (quoted[at + 1] == 'u') {
            at = quoted.find('}', at) + 1;
        } else {
            at += 2;
        }
    }
    return end;
}

std::string shownText(mac::NSStringRef string) {
    std::string quoted = quotedText(string).text;
    std::size_t characters = 0;
    if (const auto end = quotedPrefixLength(quoted, kLongestShownCharacters, characters)) {
        // The cut drops the closing quote too, so it is put back before the dots.
        quoted.resize(*end);
        quoted += "\"... (" + std::to_string(characters) + " characters)";
    }
    return quoted;
}

bool isBooleanValue(mac::NSObjectRef value) {
    return value != nullptr && mac::CFGetTypeID(value) == mac::CFBooleanGetTypeID();
}

std::string numberText(mac::NSNumberRef number) {
    // Booleans are numbers as well, so they must be caught first or they would print as 1 and 0.
    if (isBooleanValue(number)) {
        return mac::longLongValue(number) != 0 ? "true" : "false";
    }
    if (!mac::isFloatingPoint(number)) {
        return std::to_string(mac::longLongValue(number));
    }
    // NaN and infinities are answered here because fractionText needs digits and an exponent to
    // take apart.
    const double value = mac::doubleValue(number);
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-infinity" : "infinity";
    }
    return fractionText(value);
}

namespace {

std::string dataDescription(mac::CFDataRef data) {
    const mac::CFIndex length = mac::CFDataGetLength(data);
    const std::uint8_t* bytes = mac::CFDataGetBytePtr(data);
    if (length == 0) {
        return "empty data";
    }
    // A C string's terminator is no part of its text.
    mac::CFIndex end = length;
    while (end > 0 && bytes[end - 1] == 0) {
        --end;
    }
    // Data of nothing but zero bytes leaves no text, so it is described by its size alone.
    bool printable = end > 0;
    for (mac::CFIndex i = 0; i < end && printable; ++i) {
        printable = bytes[i] >= 0x20 && bytes[i] < 0x7F;
    }
    if (!printable) {
        return "data (" + std::to_string(length) + (length == 1 ? " byte)" : " bytes)");
    }
    // As long data as a reader would want to see of it.
    const auto shown = std::min(end, static_cast<mac::CFIndex>(kLongestShownCharacters));
    std::string text = "data (the bytes of \"";
    for (mac::CFIndex i = 0; i < shown; ++i) {
        appendCharacter(text, bytes[i]);
    }
    if (shown < end) {
        // The total counts the trailing zero bytes that the text leaves out.
        return text + "\"..., " + std::to_string(length) + " bytes in all)";
    }
    return text + "\")";
}

}  // namespace

std::string valueDescription(mac::NSObjectRef value) {
    if (value == nullptr) {
        return "missing";
    }
    if (mac::isKindOfNSString(value)) {
        return "the text " + shownText(static_cast<mac::NSStringRef>(value));
    }
    if (mac::isKindOfNSNumber(value)) {
        const auto* number = static_cast<mac::NSNumberRef>(value);
        return isBooleanValue(value) ? "the boolean " + numberText(number) : "the number " + numberText(number);
    }
    const mac::CFTypeID type = mac::CFGetTypeID(value);
    if (type == mac::CFDataGetTypeID()) {
        return dataDescription(static_cast<mac::CFDataRef>(value));
    }
    if (type == mac::CFArrayGetTypeID()) {
        return "an array";
    }
    if (type == mac::CFDictionaryGetTypeID()) {
        return "a dictionary";
    }
    return "a value of another kind";
}

std::string fractionText(double value) {
    // The sign bit, unlike a comparison with zero, keeps negative zero apart: it reads "-0.0".
    std::string text = std::signbit(value) ? "-" : "";
    const double magnitude = std::fabs(value);
    // The C library rounds correctly: the first precision whose digits read
    // back as the value gives the shortest digits that do.
    char scientific[40];
    // Seventeen significant digits, reached at precision 16, identify any double, so the loop
    // always ends on a match.
    for (int precision = 0; precision <= 17; ++precision) {
        std::snprintf(scientific, sizeof scientific, "%.*e", precision, magnitude);
        if (std::strtod(scientific, nullptr) == magnitude) {
            break;
        }
    }
    // "d.ddde+XX": the digits, and where the point goes.
    const std::string_view written(scientific);
    const std::size_t exponentAt = written.find('e');
    std::string digits;
    for (char c : written.substr(0, exponentAt)) {
        if (c != '.') {
            digits.push_back(c);
        }
    }
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
    }
    const long exponent = std::strtol(std::string(written.substr(exponentAt + 1)).c_str(), nullptr, 10);
    // 0.05 is written as 5e-02: one zero after the point, then the 5.
    if (exponent < 0) {
        text += "0.";
        text.append(static_cast<std::size_t>(-exponent - 1), '0');
        text += digits;
        return text;
    }
    // 1500 has digits 15 and exponent 3, so four whole digits: two zeros are added, giving
    // "1500.0". 12.5 has digits 125 and exponent 1, so the point goes after the second.
    const auto wholeDigits = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= wholeDigits) {
        text += digits;
        text.append(wholeDigits - digits.size(), '0');
        text += ".0";
    } else {
        text += digits.substr(0, wholeDigits);
        text += '.';
        text += digits.substr(wholeDigits);
    }
    return text;
}

}  // namespace halvorin
