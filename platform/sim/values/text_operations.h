#pragma once

#include <unicode/uniset.h>

#include <string>
#include <string_view>

#include "platform/sim/control/property_values.h"

// Foundation's string operations on the text alone, in UTF-16 code units as
// Foundation counts them; making and handing back the string objects is the
// caller's.
namespace sim {

// The part of `text` left when the characters of `set` are trimmed from
// both ends; a view into `text`. Whole code points are stepped over, so a
// surrogate pair is never split.
std::u16string_view trimmedText(std::u16string_view text, const icu::UnicodeSet& set);

// Lower-cased in the root locale, which may lengthen the text.
std::u16string lowercasedText(std::u16string_view text);

// Every occurrence of `what` (not empty) replaced by `by`, left to right,
// each found after the previous one ends.
std::u16string replacedText(std::u16string_view text, std::u16string_view what, std::u16string_view by);

// A floating number as a long long: truncated toward zero, saturating where
// it does not fit, 0 for NaN.
long long saturatedInteger(double floating);

// The platform's predefined set of whitespace and newline characters, one
// immortal object.
CharacterSet* whitespaceAndNewlines();

}  // namespace sim
