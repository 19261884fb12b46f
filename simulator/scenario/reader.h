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

// Reads a scenario one line at a time, for commands that arrive while the
// simulation runs.
class IncrementalReader {
public:
    explicit IncrementalReader(std::string name) : name_(std::move(name)) {}

    struct Line {
        std::optional<ScenarioCommand> command;  // a command line
        std::optional<Diagnostic> error;
    };
    // One line, without its '\n' (a trailing '\r' is dropped).
    Line feed(std::string_view line);

private:
    std::string name_;
    std::size_t number_ = 0;
    bool sawCommand_ = false;
};

}  // namespace simulator::scenario
