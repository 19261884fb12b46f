// Foundation's string operations on the text alone: trimming, lower-casing,
// replacing, and a floating number read as an integer.
#include "platform/sim/values/text_operations.h"

#include <unicode/ustring.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace sim {

std::u16string_view trimmedText(std::u16string_view text, const icu::UnicodeSet& set) {
    const auto* units = reinterpret_cast<const UChar*>(text.data());
    const auto size = static_cast<int32_t>(text.size());
    const int32_t begin = set.span(units, size, USET_SPAN_CONTAINED);
    const int32_t end = begin == size ? size : set.spanBack(units, size, USET_SPAN_CONTAINED);
    return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

std::u16string lowercasedText(std::u16string_view text) {
    const auto* source = reinterpret_cast<const UChar*>(text.data());
    const auto size = static_cast<int32_t>(text.size());
    // The root locale: the default mapping, with no language's tailoring
    // (no Turkish dotless i, no Lithuanian dot). Lower-casing may lengthen
    // the text (U+0130 becomes two units), so ask for the size first.
    std::u16string lowered(text.size(), u'\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t needed = u_strToLower(reinterpret_cast<UChar*>(lowered.data()), size, source, size, "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        lowered.assign(static_cast<std::size_t>(needed), u'\0');
        status = U_ZERO_ERROR;
        needed = u_strToLower(reinterpret_cast<UChar*>(lowered.data()), needed, source, size, "", &status);
    }
    if (U_FAILURE(status)) {
        std::fprintf(stderr, "halvorin-sim: lower-casing failed: %s\n", u_errorName(status));
        std::abort();
    }
    lowered.resize(static_cast<std::size_t>(needed));
    return lowered;
}

std::u16string replacedText(std::u16string_view text, std::u16string_view what, std::u16string_view by) {
    std::u16string result;
    std::size_t from = 0;
    for (std::size_t at = text.find(what); at != std::u16string_view::npos; at = text.find(what, from)) {
        result.append(text, from, at - from);
        result += by;
        from = at + what.size();
    }
    result.append(text, from, std::u16string_view::npos);
    return result;
}

long long saturatedInteger(double floating) {
    if (std::isnan(floating)) {
        return 0;
    }
    constexpr double limit = 9223372036854775808.0;  // 2^63
    if (floating >= limit) {
        return std::numeric_limits<long long>::max();
    }
    if (floating < -limit) {
        return std::numeric_limits<long long>::min();
    }
    return static_cast<long long>(floating);
}

CharacterSet* whitespaceAndNewlines() {
    // Core Foundation's own table of the predefined set, as Apple publishes
    // it (CFUniChar.c, isWhitespace and isNewline): tab, U+000A to U+000D,
    // space, U+0085, U+00A0, U+1680, U+2000 to U+200B, U+2028, U+2029,
    // U+202F, U+205F and U+3000. Not Unicode's White_Space property, which
    // leaves out U+200B (zero width space): a name ending in one is trimmed
    // on a Mac.
    static CharacterSet* const set = [] {
        auto* whitespace = new CharacterSet(
            "[\\u0009-\\u000D\\u0020\\u0085\\u00A0\\u1680\\u2000-\\u200B\\u2028\\u2029\\u202F\\u205F\\u3000]");
        whitespace->makeImmortal();
        return whitespace;
    }();
    return set;
}

}  // namespace sim
