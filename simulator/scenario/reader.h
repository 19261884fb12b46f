// Reads a scenario: every line kept as written (so that --update can give
// back everything but the expected lines byte for byte), and the commands
// with the expected transcript lines written under each.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "simulator/scenario/command.h"
#include "simulator/scenario/diagnostic.h"
#include "simulator/scenario/lexer.h"

namespace simulator::scenario {

struct SourceLine {
    std::string text;    // without its line end
    std::string ending;  // "\n", "\r\n", or "" for a last line without one
    LineKind kind = LineKind::blank;
};

struct ScenarioCommand {
    Command command;
    std::size_t line = 0;  // 1-based
    std::vector<std::string> expected;
    std::vector<std::size_t> expectedLines;  // 1-based, one per expected line
};

struct Scenario {
    std::string name;  // the file as diagnostics name it
    std::vector<SourceLine> lines;
    std::vector<ScenarioCommand> commands;
};

// The whole scenario, or the first error in it; nothing is run before the
// whole text has been read.
std::variant<Scenario, Diagnostic> readScenario(std::string name, std::string_view bytes);

// One line of a text held whole, cut as readScenario cuts it: the line as
// written, without its end, and its end ("\n", "\r\n", or "" for a last line
// without one). `raw` is the line as IncrementalReader::feed takes it: the
// carriage return of a CR LF end still on it.
struct TextLine {
    std::string_view text;
    std::string_view ending;
    std::string_view raw;
};
// The line that begins at `start`, which must lie inside `bytes`; `start`
// moves past its end.
TextLine nextTextLine(std::string_view bytes, std::size_t& start);

// Reads a scenario one line at a time, as readScenario reads the whole, for
// commands that arrive while the simulation runs and for scenarios too long
// to hold: it keeps nothing but its place.
class IncrementalReader {
public:
    explicit IncrementalReader(std::string name) : name_(std::move(name)) {}

    struct Line {
        std::size_t number = 0;  // 1-based
        LineKind kind = LineKind::blank;
        std::optional<ScenarioCommand> command;  // a command line
        std::string expected;                    // an expected line: its text after the two spaces
        std::optional<Diagnostic> error;
    };
    // One line, without its '\n'; `ended` says whether one followed it (a
    // last line may have none). A '\r' before the '\n' is the CR LF line end
    // and is dropped; anywhere else it is an error, as it is for
    // readScenario.
    Line feed(std::string_view line, bool ended = true);

private:
    std::string name_;
    std::size_t number_ = 0;
    bool sawCommand_ = false;
};

// Cuts bytes that arrive in pieces into lines, as readScenario cuts a whole
// text, holding no more than one line. A line that grows past
// kMaximumLineLength before its end arrives comes out at once, cut just past
// that length, so that the reader refuses it without the rest of it ever
// being held.
class LineSplitter {
public:
    struct Piece {
        std::string text;  // without its '\n'
        bool ended = true;  // a '\n' followed it
    };
    void append(std::string_view bytes) { buffer_.append(bytes); }
    // The next line that is whole (or too long), if any.
    std::optional<Piece> next();
    // At the end of the input: what is left, as a last line without a line
    // end, if anything is.
    std::optional<Piece> rest();

private:
    std::string buffer_;
    std::size_t start_ = 0;
};

}  // namespace simulator::scenario
