// A property value written out as text, for the reasons a device is not
// recognised and for halvorin-report's scenarios. Strings are quoted as the
// scenario language reads them back and in ASCII only, so that an invisible
// character shows, and neither a mail program nor an issue tracker can
// change a character on its way; numbers as a scenario writes them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "device/foundation_values.h"

namespace halvorin {

struct QuotedText {
    std::string text;
    // The string held an unpaired surrogate, which no scenario can write:
    // it is written as U+FFFD.
    bool replacedSurrogate = false;
};

// `"..."`: printable ASCII as it is, but '"' and '\' as \" and \\; tab and
// line feed as \t and \n; every other character as \u{HEX}, its code point
// in upper-case hexadecimal (a surrogate pair as the one character it is).
QuotedText quotedText(mac::NSStringRef string);

// A quotedText result cut for a person to read: the first
// kLongestShownCharacters characters, `..." (N characters)` after them; the
// whole of it when it is no longer. A reason or a description quotes a
// value this way, so that it stays one line however long the value.
inline constexpr std::size_t kLongestShownCharacters = 256;
std::string shownText(mac::NSStringRef string);

// Where the first `count` characters of a quotedText result end (an escape
// is one character): the length of its opening quote and those characters;
// nothing when it holds no more than `count`. `characters` is set to how
// many it holds in all.
std::optional<std::size_t> quotedPrefixLength(std::string_view quoted, std::size_t count, std::size_t& characters);

// Whether a value is one of the platform's two booleans, which are numbers
// too (1 and 0) to the rules.
bool isBooleanValue(mac::NSObjectRef value);

// A number as a scenario writes it: `true` or `false` for a boolean, the
// decimal integer, or a fraction (fractionText); `nan`, `infinity` and
// `-infinity` for the values a scenario cannot write.
std::string numberText(mac::NSNumberRef number);

// What a value is, in a user's words: `the text "1"`, `the number 5`, `the
// boolean true`, `data (the bytes of "CadMouse")` when the bytes are
// printable ASCII (as a string stored as bytes is), `data (2 bytes)`, `an
// array`, `a dictionary`, `a value of another kind`; `missing` for none.
std::string valueDescription(mac::NSObjectRef value);

// A finite double as the shortest digits, a point and digits that read back
// as the same double: "2.0", "0.1", "-0.0", "1e21" as "1000000000000000000000.0".
std::string fractionText(double value);

}  // namespace halvorin
