#include "simulator/scenario/expected_lines.h"

#include <algorithm>

#include "simulator/scenario/lexer.h"
#include "simulator/scenario/reader.h"
#include "simulator/scenario/syntax_error.h"
#include "simulator/scenario/text_escape.h"
#include "simulator/scenario/unified_diff.h"

namespace simulator::scenario {

namespace {

constexpr std::string_view kIndent = "  ";

// How the file's first line ends; LF for a file without a line end.
std::string_view fileLineEnding(std::string_view text) {
    const std::size_t newline = text.find('\n');
    if (newline == std::string_view::npos) return "\n";
    return newline > 0 && text[newline - 1] == '\r' ? "\r\n" : "\n";
}

struct RegionLine {
    std::string_view text;
    std::string_view ending;
    LineKind kind;
};

// The scenario's lines, a region at a time: the lines before the first
// command, then each command line with the lines after it up to the next
// command line. `visit(command, commandLine, lines)` is called for each; the
// first has no command (and no command line).
template <class Visit>
void forEachRegion(const std::string& name, std::string_view text, Visit&& visit) {
    IncrementalReader reader(name);
    std::optional<std::size_t> command;
    RegionLine commandLine{};
    std::vector<RegionLine> lines;
    std::size_t commands = 0;
    for (std::size_t start = 0; start < text.size();) {
        const TextLine line = nextTextLine(text, start);
        const LineKind kind = reader.feed(line.raw, !line.ending.empty()).kind;
        if (kind == LineKind::command) {
            visit(command, commandLine, lines);
            command = commands++;
            commandLine = {line.text, line.ending, kind};
            lines.clear();
        } else {
            lines.push_back({line.text, line.ending, kind});
        }
    }
    visit(command, commandLine, lines);
}

// A command's region as --update writes it: its transcript in place of its
// expected lines, the other lines kept.
template <class Emit>
void updatedRegion(const std::vector<RegionLine>& lines, const std::vector<std::string_view>& transcript,
                   Emit&& emit) {
    const bool hadExpected =
        std::any_of(lines.begin(), lines.end(), [](const RegionLine& line) { return line.kind == LineKind::expected; });
    bool written = false;
    auto writeTranscript = [&] {
        for (std::string_view entry : transcript) emit(std::string(kIndent) + std::string(entry), std::string_view());
        written = true;
    };
    if (!hadExpected) writeTranscript();
    for (const RegionLine& line : lines) {
        if (line.kind != LineKind::expected) {
            emit(std::string(line.text), line.ending);
        } else if (!written) {
            writeTranscript();
        }
    }
}

// Why `line`, written as an expected line, would not read back as itself;
// nullopt when it would.
std::optional<std::string> unwritableReason(std::string_view line) {
    const std::string written = std::string(kIndent) + std::string(line);
    try {
        checkLineBytes(written);
        const ClassifiedLine read = classifyLine(written);
        if (read.kind != LineKind::expected || read.content != line) return "it would read back as a blank line";
    } catch (const SyntaxError& error) {
        return error.message;
    }
    return std::nullopt;
}

}  // namespace

void DifferingTranscripts::add(std::size_t command, const std::vector<std::string>& lines) {
    commands_.push_back({command, text_.size()});
    for (const std::string& line : lines) {
        text_ += line;
        text_ += '\n';
    }
}

std::optional<std::vector<std::string_view>> DifferingTranscripts::linesOf(std::size_t command) const {
    const auto found = std::lower_bound(commands_.begin(), commands_.end(), command,
                                        [](const Entry& entry, std::size_t wanted) { return entry.command < wanted; });
    if (found == commands_.end() || found->command != command) return std::nullopt;
    const std::size_t end = found + 1 == commands_.end() ? text_.size() : (found + 1)->begin;
    std::vector<std::string_view> lines;
    for (std::size_t at = found->begin; at < end;) {
        const std::size_t newline = text_.find('\n', at);
        lines.push_back(std::string_view(text_).substr(at, newline - at));
        at = newline + 1;
    }
    return lines;
}

std::variant<std::string, Diagnostic> updatedText(const std::string& name, std::string_view text,
                                                  const DifferingTranscripts& differing) {
    const std::string_view ending = fileLineEnding(text);
    std::string out;
    out.reserve(text.size());
    // Every line gets an end as it is written; the last one's goes again at
    // the end when the file had none.
    std::size_t lastEnding = 0;
    auto emit = [&](std::string_view line, std::string_view own) {
        out += line;
        const std::string_view end = own.empty() ? ending : own;
        out += end;
        lastEnding = end.size();
    };
    std::optional<Diagnostic> error;
    std::size_t commandLineNumber = 0;
    std::size_t lineNumber = 0;
    forEachRegion(name, text, [&](std::optional<std::size_t> command, const RegionLine& commandLine,
                                  const std::vector<RegionLine>& lines) {
        if (error) return;
        if (command) {
            emit(commandLine.text, commandLine.ending);
            commandLineNumber = ++lineNumber;
        }
        lineNumber += lines.size();
        const auto transcript = command ? differing.linesOf(*command) : std::nullopt;
        if (!transcript) {
            for (const RegionLine& line : lines) emit(line.text, line.ending);
            return;
        }
        for (std::size_t k = 0; k < transcript->size(); ++k) {
            if (auto reason = unwritableReason((*transcript)[k])) {
                error = Diagnostic{name, commandLineNumber,
                                   "line " + std::to_string(k + 1) + " of this command's transcript cannot be " +
                                       "written as an expected line (" + *reason + "), so the file is left as it is"};
                return;
            }
        }
        updatedRegion(lines, *transcript, emit);
    });
    if (error) return *error;
    if (!text.empty() && !text.ends_with('\n')) out.resize(out.size() - lastEnding);
    return out;
}

std::string transcriptDiff(const std::string& name, std::string_view text, const DifferingTranscripts& differing) {
    if (differing.empty()) return "";
    // Nothing of the file, its name or its lines, reaches the terminal raw.
    const std::string shownName = escapedLineText(name);
    UnifiedDiffWriter writer(shownName + " (expected)", shownName + " (actual)");
    forEachRegion(name, text, [&](std::optional<std::size_t> command, const RegionLine& commandLine,
                                  const std::vector<RegionLine>& lines) {
        if (command) writer.line(DiffLine::Op::same, shownFileLine(commandLine.text));
        const auto transcript = command ? differing.linesOf(*command) : std::nullopt;
        if (!transcript) {
            for (const RegionLine& line : lines) writer.line(DiffLine::Op::same, shownFileLine(line.text));
            return;
        }
        std::vector<std::string> before;
        for (const RegionLine& line : lines) before.emplace_back(line.text);
        std::vector<std::string> after;
        updatedRegion(lines, *transcript, [&](std::string line, std::string_view) { after.push_back(std::move(line)); });
        for (const DiffLine& entry : diffLines(before, after)) writer.line(entry.op, shownFileLine(entry.text));
    });
    return writer.finish();
}

}  // namespace simulator::scenario
