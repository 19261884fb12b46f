// How text is written in scenarios and transcripts: quoted strings with the
// scenario's escapes, bare words, and UTF-8 checks. The reader and the
// transcript share these, so that whatever the transcript quotes a scenario
// can read back.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace simulator::scenario {

// A bare word: a letter or '_', then letters, digits, '_', '.' or '-'.
// Device names are bare words; keys may be bare words or quoted strings.
bool isBareWord(std::string_view text);

// `"TEXT"`: '"' and '\' escaped, tab and newline as \t and \n, every other
// control character (U+0000-U+001F, U+007F-U+009F) as \u{HEX}; the rest as
// is. An ill-formed UTF-8 sequence becomes U+FFFD.
std::string quoted(std::string_view utf8);

// Free text on a transcript line (a log message, a URL): kept as is except
// that control characters are escaped as in quoted(), so one observation
// stays one line; ill-formed UTF-8 becomes U+FFFD.
std::string escapedLineText(std::string_view utf8);

// A line of a scenario as --check's diff shows it: as it is, tabs
// included, except that every other control character (C1 ones, which a
// string or a comment may hold, above all) is escaped as in quoted().
std::string shownFileLine(std::string_view utf8);

// A key as a transcript or the defaults file writes it: bare if it is a bare
// word, quoted otherwise.
std::string keyText(std::string_view key);

// The offset of the first byte that is not part of well-formed UTF-8, if any.
std::optional<std::size_t> firstIllFormedUtf8(std::string_view bytes);

// Appends the UTF-8 form of a scalar value (not a surrogate, at most 10FFFF).
void appendUtf8(std::string& out, char32_t codePoint);

}  // namespace simulator::scenario
