#include "simulator/scenario/reader.h"

#include "simulator/scenario/parser.h"
#include "simulator/scenario/syntax_error.h"
#include "simulator/scenario/text_escape.h"

namespace simulator::scenario {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A message may quote words of the line as written, and a word may hold
// control characters beyond ASCII's (U+0085 NEL, say): escaped, so that the
// diagnostic stays one line.
std::string messageText(const SyntaxError& error) { return escapedLineText(error.message); }

struct LineOutcome {
    LineKind kind = LineKind::blank;
    std::optional<Command> command;
    std::string expected;
};

// One line's meaning; throws SyntaxError.
LineOutcome readLine(std::string_view text, std::size_t number, bool sawCommand) {
    checkLineBytes(text);
    if (number == 1 && text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    const ClassifiedLine classified = classifyLine(text);
    LineOutcome outcome;
    outcome.kind = classified.kind;
    switch (classified.kind) {
        case LineKind::blank:
        case LineKind::comment:
            break;
        case LineKind::expected:
            if (!sawCommand) throw SyntaxError{"expected transcript line before any command"};
            outcome.expected = std::string(classified.content);
            break;
        case LineKind::command: {
            const std::vector<Argument> arguments = splitArguments(classified.content);
            // A line of only a comment after leading text cannot reach here
            // empty: classifyLine calls it a comment.
            outcome.command = parseCommand(arguments);
            break;
        }
    }
    return outcome;
}

}  // namespace

std::variant<Scenario, Diagnostic> readScenario(std::string name, std::string_view bytes) {
    Scenario scenario;
    scenario.name = std::move(name);
    std::size_t start = 0;
    while (start < bytes.size()) {
        const TextLine cut = nextTextLine(bytes, start);
        SourceLine line;
        line.text = std::string(cut.text);
        line.ending = std::string(cut.ending);
        const std::size_t number = scenario.lines.size() + 1;
        try {
            LineOutcome outcome = readLine(line.text, number, !scenario.commands.empty());
            line.kind = outcome.kind;
            if (outcome.command) {
                scenario.commands.push_back(ScenarioCommand{std::move(*outcome.command), number, {}, {}});
            } else if (outcome.kind == LineKind::expected) {
                scenario.commands.back().expected.push_back(std::move(outcome.expected));
                scenario.commands.back().expectedLines.push_back(number);
            }
        } catch (const SyntaxError& error) {
            return Diagnostic{scenario.name, number, messageText(error)};
        }
        scenario.lines.push_back(std::move(line));
    }
    return scenario;
}

TextLine nextTextLine(std::string_view bytes, std::size_t& start) {
    const std::size_t newline = bytes.find('\n', start);
    TextLine line;
    if (newline == std::string_view::npos) {
        line.text = bytes.substr(start);
        start = bytes.size();
    } else {
        line.text = bytes.substr(start, newline - start);
        line.ending = bytes.substr(newline, 1);
        start = newline + 1;
    }
    line.raw = line.text;
    if (!line.text.empty() && line.text.back() == '\r' && !line.ending.empty()) {
        line.text.remove_suffix(1);
        line.ending = bytes.substr(newline - 1, 2);
    }
    return line;
}

IncrementalReader::Line IncrementalReader::feed(std::string_view line, bool ended) {
    ++number_;
    if (ended && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    Line result;
    result.number = number_;
    try {
        LineOutcome outcome = readLine(line, number_, sawCommand_);
        result.kind = outcome.kind;
        result.expected = std::move(outcome.expected);
        if (outcome.command) {
            sawCommand_ = true;
            result.command = ScenarioCommand{std::move(*outcome.command), number_, {}, {}};
        }
    } catch (const SyntaxError& error) {
        result.error = Diagnostic{name_, number_, messageText(error)};
    }
    return result;
}

std::optional<LineSplitter::Piece> LineSplitter::next() {
    const std::size_t newline = buffer_.find('\n', start_);
    if (newline == std::string::npos) {
        // Room for a CR LF line end after the longest line.
        if (buffer_.size() - start_ <= kMaximumLineLength + 1) {
            // What has been handed out goes, so the buffer holds one line.
            buffer_.erase(0, start_);
            start_ = 0;
            return std::nullopt;
        }
        Piece cut{buffer_.substr(start_, kMaximumLineLength + 2), false};
        buffer_.clear();
        start_ = 0;
        return cut;
    }
    Piece line{buffer_.substr(start_, newline - start_), true};
    start_ = newline + 1;
    return line;
}

std::optional<LineSplitter::Piece> LineSplitter::rest() {
    if (auto line = next()) return line;
    if (start_ == buffer_.size()) return std::nullopt;
    Piece last{buffer_.substr(start_), false};
    buffer_.clear();
    start_ = 0;
    return last;
}

}  // namespace simulator::scenario
