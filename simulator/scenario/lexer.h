// The lexical layer of a scenario line: what kind of line it is, and the
// arguments of a command line, with quoted strings decoded.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "simulator/scenario/line_limit.h"

namespace simulator::scenario {

// Refuses what no line of a scenario may hold: NUL, a carriage return that
// is not part of a CR LF line end, ill-formed UTF-8, or too many bytes.
// Throws SyntaxError.
void checkLineBytes(std::string_view line);

enum class LineKind { blank, comment, expected, command };

struct ClassifiedLine {
    LineKind kind = LineKind::blank;
    // expected: the text after the two spaces, verbatim; command: the line.
    std::string_view content;
};

// Sorts one line (without its line end). Throws SyntaxError for a command
// line indented by less than the two spaces of an expected line, and for a
// comment or an expected line that holds a control character other than
// the tab.
ClassifiedLine classifyLine(std::string_view line);

// A word or a quoted string.
struct Atom {
    bool quoted = false;
    std::string text;  // a string's characters after its escapes; a word as written
};

// `ATOM` or `ATOM=ATOM`, with nothing between the three parts.
struct Argument {
    Atom key;
    std::optional<Atom> value;
};

// The arguments of a command line, up to its comment, which may hold no
// control character but the tab. Throws SyntaxError.
std::vector<Argument> splitArguments(std::string_view line);

// The characters of a quoted string that starts at line[position] (a '"');
// position is left after the closing quote. Throws SyntaxError.
std::string readQuotedString(std::string_view line, std::size_t& position);

}  // namespace simulator::scenario
