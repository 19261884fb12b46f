#include "simulator/scenario/expected_lines.h"

#include "simulator/scenario/text_escape.h"
#include "simulator/scenario/unified_diff.h"

namespace simulator::scenario {

namespace {

constexpr const char* kIndent = "  ";

std::string fileLineEnding(const Scenario& scenario) {
    for (const SourceLine& line : scenario.lines) {
        if (!line.ending.empty()) return line.ending;
    }
    return "\n";
}

// The lines between one command line and the next, each side split at its
// command lines, which both sides share.
std::vector<std::vector<std::string>> regions(const std::vector<SourceLine>& lines) {
    std::vector<std::vector<std::string>> result(1);
    for (const SourceLine& line : lines) {
        if (line.kind == LineKind::command) {
            result.emplace_back();
        } else {
            result.back().push_back(line.text);
        }
    }
    return result;
}

}  // namespace

bool transcriptsMatch(const Scenario& scenario, const Transcripts& transcripts) {
    if (transcripts.size() != scenario.commands.size()) return false;
    for (std::size_t i = 0; i < transcripts.size(); ++i) {
        if (transcripts[i] != scenario.commands[i].expected) return false;
    }
    return true;
}

std::vector<SourceLine> updatedLines(const Scenario& scenario, const Transcripts& transcripts) {
    const std::string ending = fileLineEnding(scenario);
    std::vector<SourceLine> out;
    out.reserve(scenario.lines.size());

    auto emit = [&](std::size_t command) {
        if (command >= transcripts.size()) return;
        for (const std::string& text : transcripts[command]) {
            out.push_back(SourceLine{kIndent + text, ending, LineKind::expected});
        }
    };

    // A command whose lines are right keeps them as they stand, with the
    // comments among them.
    auto matches = [&](std::size_t command) {
        return command < transcripts.size() && transcripts[command] == scenario.commands[command].expected;
    };

    std::size_t command = 0;  // index of the next command line to come
    for (std::size_t index = 0; index < scenario.lines.size(); ++index) {
        const SourceLine& line = scenario.lines[index];
        const std::size_t number = index + 1;
        if (line.kind == LineKind::command) {
            out.push_back(line);
            const ScenarioCommand& current = scenario.commands[command];
            if (current.expectedLines.empty()) emit(command);
            ++command;
        } else if (line.kind == LineKind::expected) {
            // Expected lines belong to the command before them.
            const ScenarioCommand& owner = scenario.commands[command - 1];
            if (matches(command - 1)) {
                out.push_back(line);
            } else if (owner.expectedLines.front() == number) {
                emit(command - 1);
            }
        } else {
            out.push_back(line);
        }
    }

    // Lines keep their ends; a line that is no longer last gets one, and the
    // file keeps or lacks its final line end as before.
    const bool finalEnd = scenario.lines.empty() || !scenario.lines.back().ending.empty();
    for (SourceLine& line : out) {
        if (line.ending.empty()) line.ending = ending;
    }
    if (!out.empty() && !finalEnd) out.back().ending.clear();
    return out;
}

std::string joinedText(const std::vector<SourceLine>& lines) {
    std::string text;
    for (const SourceLine& line : lines) {
        text += line.text;
        text += line.ending;
    }
    return text;
}

std::string transcriptDiff(const Scenario& scenario, const Transcripts& transcripts) {
    if (transcriptsMatch(scenario, transcripts)) return "";
    const std::vector<SourceLine> after = updatedLines(scenario, transcripts);
    const auto beforeRegions = regions(scenario.lines);
    const auto afterRegions = regions(after);

    std::vector<DiffLine> script;
    std::size_t command = 0;
    for (std::size_t r = 0; r < beforeRegions.size(); ++r) {
        if (r > 0) {
            const std::size_t line = scenario.commands[command++].line;
            script.push_back({DiffLine::Op::same, scenario.lines[line - 1].text});
        }
        for (DiffLine& entry : diffLines(beforeRegions[r], afterRegions[r])) script.push_back(std::move(entry));
    }
    // Nothing of the file, its name or its lines, reaches the terminal raw.
    for (DiffLine& entry : script) entry.text = shownFileLine(entry.text);
    const std::string name = escapedLineText(scenario.name);
    return unifiedDiff(name + " (expected)", name + " (actual)", script);
}

}  // namespace simulator::scenario
