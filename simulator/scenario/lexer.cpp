#include "simulator/scenario/lexer.h"

#include <cstdio>

#include "simulator/scenario/syntax_error.h"
#include "simulator/scenario/text_escape.h"

namespace simulator::scenario {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t'; }

bool isAsciiControl(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}

std::string codePointName(unsigned value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", value);
    return buffer;
}

// Text that is not read as words (a comment, an expected line) may hold a
// tab and no other ASCII control character, as a command line may.
void refuseControlCharacters(std::string_view text, const char* where) {
    for (const char c : text) {
        if (isAsciiControl(c) && c != '\t') {
            throw SyntaxError{"control character " + codePointName(static_cast<unsigned char>(c)) + " in " + where};
        }
    }
}

std::string_view trimmedLeft(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && isSpace(line[i])) ++i;
    return line.substr(i);
}

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void readUnicodeEscape(std::string_view line, std::size_t& position, std::string& out) {
    // position is at the 'u' of \u{HEX}
    ++position;
    if (position >= line.size() || line[position] != '{') {
        throw SyntaxError{"\\u must be followed by {HEX}, as in \\u{2192}"};
    }
    ++position;
    const std::size_t start = position;
    unsigned long value = 0;
    while (position < line.size() && hexDigitValue(line[position]) >= 0) {
        if (position - start < 6) value = value * 16 + static_cast<unsigned>(hexDigitValue(line[position]));
        ++position;
    }
    const std::size_t digits = position - start;
    if (position >= line.size() || line[position] != '}') {
        throw SyntaxError{"\\u{ must be closed by } after its hexadecimal digits"};
    }
    ++position;
    const std::string written(line.substr(start - 3, position - start + 3));
    if (digits == 0) throw SyntaxError{"\\u{} holds no hexadecimal digits"};
    if (digits > 6) throw SyntaxError{written + " has more than 6 hexadecimal digits"};
    if (value > 0x10FFFF) throw SyntaxError{written + " is beyond U+10FFFF"};
    if (value >= 0xD800 && value <= 0xDFFF) {
        throw SyntaxError{written + " is a surrogate, not a character"};
    }
    appendUtf8(out, static_cast<char32_t>(value));
}

}  // namespace

void checkLineBytes(std::string_view text) {
    if (text.size() > kMaximumLineLength) {
        throw SyntaxError{"line is longer than " + std::to_string(kMaximumLineLength) + " bytes"};
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\0') throw SyntaxError{"NUL byte at column " + std::to_string(i + 1)};
        if (text[i] == '\r') {
            throw SyntaxError{"carriage return at column " + std::to_string(i + 1) +
                              " (only a line end may be CR LF)"};
        }
    }
    if (auto bad = firstIllFormedUtf8(text)) {
        char byte[8];
        std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(text[*bad]));
        throw SyntaxError{"not UTF-8: byte " + std::string(byte) + " at column " + std::to_string(*bad + 1)};
    }
}

ClassifiedLine classifyLine(std::string_view line) {
    const std::string_view rest = trimmedLeft(line);
    if (rest.empty()) return {LineKind::blank, {}};
    if (line.size() >= 2 && line[0] == ' ' && line[1] == ' ') {
        refuseControlCharacters(line.substr(2), "an expected transcript line (a transcript writes it escaped)");
        return {LineKind::expected, line.substr(2)};
    }
    if (rest[0] == '#') {
        refuseControlCharacters(rest, "a comment");
        return {LineKind::comment, {}};
    }
    if (rest.size() != line.size()) {
        throw SyntaxError{
            "a command cannot be indented; an expected transcript line begins with exactly two spaces"};
    }
    return {LineKind::command, line};
}

std::string readQuotedString(std::string_view line, std::size_t& position) {
    ++position;  // the opening quote
    std::string out;
    while (true) {
        if (position >= line.size()) throw SyntaxError{"unterminated string"};
        const char c = line[position];
        if (c == '"') {
            ++position;
            return out;
        }
        if (c == '\\') {
            ++position;
            if (position >= line.size()) throw SyntaxError{"unterminated string"};
            const char e = line[position];
            switch (e) {
                case '"': out += '"'; ++position; break;
                case '\\': out += '\\'; ++position; break;
                case 't': out += '\t'; ++position; break;
                case 'n': out += '\n'; ++position; break;
                case 'u': readUnicodeEscape(line, position, out); break;
                default:
                    if (isAsciiControl(e)) {
                        throw SyntaxError{"unknown escape: '\\' followed by " +
                                          codePointName(static_cast<unsigned char>(e))};
                    }
                    if (static_cast<unsigned char>(e) >= 0x80) {
                        throw SyntaxError{"unknown escape: '\\' followed by a non-ASCII character"};
                    }
                    throw SyntaxError{std::string("unknown escape '\\") + e +
                                      "' (the escapes are \\\" \\\\ \\t \\n \\u{HEX})"};
            }
            continue;
        }
        if (isAsciiControl(c)) {
            throw SyntaxError{"control character " + codePointName(static_cast<unsigned char>(c)) +
                              " in a string; write it as an escape (\\t, \\n or \\u{HEX})"};
        }
        out += c;
        ++position;
    }
}

std::vector<Argument> splitArguments(std::string_view line) {
    std::vector<Argument> arguments;
    std::size_t position = 0;

    auto atEnd = [&] { return position >= line.size() || line[position] == '#'; };
    auto readAtom = [&]() -> Atom {
        if (line[position] == '"') return Atom{true, readQuotedString(line, position)};
        const std::size_t start = position;
        while (position < line.size()) {
            const char c = line[position];
            if (isSpace(c) || c == '=' || c == '"' || c == '#') break;
            if (isAsciiControl(c)) {
                throw SyntaxError{"unexpected control character " +
                                  codePointName(static_cast<unsigned char>(c))};
            }
            ++position;
        }
        return Atom{false, std::string(line.substr(start, position - start))};
    };
    auto describe = [](const Atom& atom) { return atom.quoted ? quoted(atom.text) : "'" + atom.text + "'"; };

    while (true) {
        while (position < line.size() && isSpace(line[position])) ++position;
        if (atEnd()) {
            if (position < line.size()) refuseControlCharacters(line.substr(position), "a comment");
            break;
        }
        if (line[position] == '=') throw SyntaxError{"'=' without a key before it"};
        Argument argument{readAtom(), std::nullopt};
        if (position < line.size() && line[position] == '=') {
            ++position;
            if (atEnd() || isSpace(line[position])) {
                throw SyntaxError{"missing value after " + describe(argument.key) + "="};
            }
            if (line[position] == '=') throw SyntaxError{"unexpected '=' after " + describe(argument.key) + "="};
            argument.value = readAtom();
            if (position < line.size() && line[position] == '=') {
                throw SyntaxError{"unexpected '=' after " + describe(argument.key) + "=" +
                                  describe(*argument.value)};
            }
        }
        const Atom& last = argument.value ? *argument.value : argument.key;
        if (position < line.size() && !isSpace(line[position]) && line[position] != '#') {
            // Only a quote can follow an atom here: a word stops at a quote,
            // a string at its closing quote.
            throw SyntaxError{"expected a space after " + describe(last)};
        }
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

}  // namespace simulator::scenario
