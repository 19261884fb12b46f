#include "simulator/scenario/text_escape.h"

#include <unicode/utf8.h>

#include <cstdint>
#include <cstdio>
#include <limits>

namespace simulator::scenario {

namespace {

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isControl(UChar32 c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

void appendEscape(std::string& out, UChar32 c) {
    if (c == '\t') {
        out += "\\t";
    } else if (c == '\n') {
        out += "\\n";
    } else {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "\\u{%X}", static_cast<unsigned>(c));
        out += buffer;
    }
}

// Walks well-formed UTF-8, handing each scalar value to `visit`, with U+FFFD
// for every ill-formed sequence. ICU's decoder takes 32-bit offsets, so the
// text is taken in pieces that fit; a piece boundary never splits a
// sequence because each piece ends where the previous decode stopped.
template <typename Visit>
void forEachScalar(std::string_view text, Visit visit) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    std::size_t base = 0;
    while (base < text.size()) {
        const std::size_t remaining = text.size() - base;
        const auto length = static_cast<std::int32_t>(
            remaining > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() / 2)
                ? std::numeric_limits<std::int32_t>::max() / 2
                : remaining);
        std::int32_t i = 0;
        while (i < length) {
            const std::int32_t start = i;
            UChar32 c = 0;
            U8_NEXT(bytes + base, i, length, c);
            if (!visit(c < 0 ? UChar32{0xFFFD} : c, base + static_cast<std::size_t>(start), c < 0)) {
                return;
            }
            // Leave the rest of a long text to the next piece so that no
            // sequence straddles the cut.
            if (length - i < 4 && static_cast<std::size_t>(length) < remaining) break;
        }
        base += static_cast<std::size_t>(i);
    }
}

std::string escaped(std::string_view utf8, bool quotes, bool tabs = false) {
    std::string out;
    out.reserve(utf8.size() + 2);
    forEachScalar(utf8, [&](UChar32 c, std::size_t, bool) {
        if (quotes && (c == '"' || c == '\\')) {
            out += '\\';
            out += static_cast<char>(c);
        } else if (isControl(c) && !(tabs && c == '\t')) {
            appendEscape(out, c);
        } else {
            appendUtf8(out, static_cast<char32_t>(c));
        }
        return true;
    });
    return out;
}

}  // namespace

bool isBareWord(std::string_view text) {
    if (text.empty() || !(isLetter(text[0]) || text[0] == '_')) return false;
    for (char c : text) {
        if (!(isLetter(c) || isDigit(c) || c == '_' || c == '.' || c == '-')) return false;
    }
    return true;
}

std::string quoted(std::string_view utf8) { return '"' + escaped(utf8, true) + '"'; }

std::string escapedLineText(std::string_view utf8) { return escaped(utf8, false); }

std::string shownFileLine(std::string_view utf8) { return escaped(utf8, false, true); }

std::string keyText(std::string_view key) {
    return isBareWord(key) ? std::string(key) : quoted(key);
}

std::optional<std::size_t> firstIllFormedUtf8(std::string_view bytes) {
    std::optional<std::size_t> found;
    forEachScalar(bytes, [&](UChar32, std::size_t offset, bool illFormed) {
        if (illFormed) found = offset;
        return !illFormed;
    });
    return found;
}

void appendUtf8(std::string& out, char32_t codePoint) {
    std::uint8_t buffer[U8_MAX_LENGTH];
    std::int32_t length = 0;
    U8_APPEND_UNSAFE(buffer, length, static_cast<UChar32>(codePoint));
    out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

}  // namespace simulator::scenario
