// The simulator's scenario reader on arbitrary bytes.
//
// Beyond not crashing and not hanging (libFuzzer's -timeout), for every
// input:
// - an error reads `FILE:LINE: error: WHAT`, with LINE between 1 and the
//   number of lines of the input and WHAT one line of well-formed UTF-8
//   with no control characters, so that it prints as one clean line;
// - a scenario that reads keeps every line as written: its lines, each
//   followed by its line end, give back the input byte for byte; each line
//   as --check's diff shows it is one line with no control character but
//   the tab, so that nothing of a file reaches the terminal raw; every
//   command and every expected line sits on a line of its own kind, in
//   order, each expected line after the command it belongs to;
// - the incremental reader, fed the same lines one at a time as the line
//   splitter cuts them from the input handed over in pieces, agrees with the
//   whole-file reader line for line up to the first error, and gives that
//   error with the same line and message;
// - every command, written by the scenario printer, reads back as the same
//   command, which the printer writes the same way again (so that the sign
//   of a zero, which equality does not see, is kept too).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "simulator/scenario/printer.h"
#include "simulator/scenario/reader.h"
#include "simulator/scenario/text_escape.h"

namespace {

namespace scenario = simulator::scenario;

constexpr const char* kName = "fuzz.scenario";

[[noreturn]] void fail(const std::string& what, std::string_view input) {
    std::fprintf(stderr, "scenario_reader_fuzzer: %s\nInput (%zu bytes):\n", what.c_str(), input.size());
    std::fwrite(input.data(), 1, input.size(), stderr);
    std::fprintf(stderr, "\n");
    std::abort();
}

// The input's lines: pieces ended by '\n', and a last piece without one if
// it is not empty.
std::vector<std::string_view> linesOf(std::string_view input) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < input.size()) {
        const std::size_t newline = input.find('\n', start);
        const std::size_t end = newline == std::string_view::npos ? input.size() : newline;
        lines.push_back(input.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Why `text` cannot stand on one line of a terminal, or nothing.
const char* unprintable(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x20 || lead == 0x7F) {
            return "a control character";
        }
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // Well-formed UTF-8 (Unicode's table 3-7): no overlong forms, no
        // surrogates, nothing beyond U+10FFFF.
        std::size_t length;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return "ill-formed UTF-8";
        }
        if (i + length > text.size()) {
            return "ill-formed UTF-8";
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) {
                return "ill-formed UTF-8";
            }
        }
        // C1 controls: U+0080 to U+009F.
        if (lead == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            return "a control character";
        }
        i += length;
    }
    return nullptr;
}

void checkDiagnostic(const scenario::Diagnostic& error, std::size_t lineCount, std::string_view input) {
    if (error.file != kName) {
        fail("the error names file '" + error.file + "'", input);
    }
    if (error.line < 1 || error.line > lineCount) {
        fail("the error is on line " + std::to_string(error.line) + " of an input of " + std::to_string(lineCount) +
                 " lines",
             input);
    }
    if (error.message.empty()) {
        fail("the error says nothing", input);
    }
    if (const char* why = unprintable(error.message)) {
        fail(std::string("the error's message holds ") + why + ": " + error.message, input);
    }
    const std::string expected = std::string(kName) + ":" + std::to_string(error.line) + ": error: " + error.message;
    if (error.text() != expected) {
        fail("the error prints as '" + error.text() + "'", input);
    }
}

void checkScenario(const scenario::Scenario& read, std::size_t lineCount, std::string_view input) {
    std::string rebuilt;
    for (const scenario::SourceLine& line : read.lines) {
        rebuilt += line.text;
        rebuilt += line.ending;
    }
    if (rebuilt != input) {
        fail("the lines kept do not give back the input", input);
    }
    if (read.lines.size() != lineCount) {
        fail("kept " + std::to_string(read.lines.size()) + " lines of " + std::to_string(lineCount), input);
    }
    for (const scenario::SourceLine& line : read.lines) {
        std::string shown = scenario::shownFileLine(line.text);
        std::erase(shown, '\t');
        if (const char* why = unprintable(shown)) {
            fail(std::string("a line as the diff shows it holds ") + why + ": " + shown, input);
        }
    }
    std::size_t previous = 0;
    for (const scenario::ScenarioCommand& command : read.commands) {
        if (command.line <= previous || command.line > lineCount ||
            read.lines[command.line - 1].kind != scenario::LineKind::command) {
            fail("a command on line " + std::to_string(command.line) + " out of place", input);
        }
        previous = command.line;
        if (command.expected.size() != command.expectedLines.size()) {
            fail("expected lines and their line numbers do not pair up", input);
        }
        for (std::size_t number : command.expectedLines) {
            if (number <= previous || number > lineCount ||
                read.lines[number - 1].kind != scenario::LineKind::expected) {
                fail("an expected line on line " + std::to_string(number) + " out of place", input);
            }
            previous = number;
        }
    }
    std::size_t commandLines = 0;
    for (const scenario::SourceLine& line : read.lines) {
        commandLines += line.kind == scenario::LineKind::command ? 1 : 0;
    }
    if (commandLines != read.commands.size()) {
        fail("command lines and commands do not pair up", input);
    }
}

void checkPrinted(const scenario::Scenario& read, std::string_view input) {
    for (const scenario::ScenarioCommand& command : read.commands) {
        const std::string printed = scenario::commandText(command.command);
        // Escapes may make a line that was just short enough too long.
        if (printed.size() > scenario::kMaximumLineLength) continue;
        const auto again = scenario::readScenario(kName, printed + "\n");
        const auto* reread = std::get_if<scenario::Scenario>(&again);
        if (reread == nullptr) {
            fail("the command on line " + std::to_string(command.line) + " prints as '" + printed +
                     "', which does not read: " + std::get<scenario::Diagnostic>(again).text(),
                 input);
        }
        if (reread->commands.size() != 1 || !(reread->commands[0].command == command.command) ||
            scenario::commandText(reread->commands[0].command) != printed) {
            fail("the command on line " + std::to_string(command.line) + " prints as '" + printed +
                     "', which reads back as another command",
                 input);
        }
    }
}

// Feeds the lines one at a time and compares each answer with what the
// whole-file reader made of that line.
void checkIncremental(const std::variant<scenario::Scenario, scenario::Diagnostic>& whole,
                      const std::vector<std::string_view>& lines, std::string_view input) {
    const auto* error = std::get_if<scenario::Diagnostic>(&whole);
    const auto* read = std::get_if<scenario::Scenario>(&whole);
    const std::size_t lastToCompare = error != nullptr ? error->line : lines.size();
    const bool endsWithNewline = !input.empty() && input.back() == '\n';

    // The lines as they arrive in pieces of a few bytes each, the piece size
    // taken from the input so that it varies. (A line too long for a
    // scenario comes out of the splitter cut short: not compared here.)
    for (const std::string_view line : lines) {
        if (line.size() > scenario::kMaximumLineLength + 1) return;
    }
    std::vector<scenario::LineSplitter::Piece> pieces;
    {
        scenario::LineSplitter splitter;
        const std::size_t step = 1 + input.size() % 13;
        for (std::size_t at = 0; at < input.size(); at += step) {
            splitter.append(input.substr(at, step));
            while (auto piece = splitter.next()) pieces.push_back(std::move(*piece));
        }
        if (auto piece = splitter.rest()) pieces.push_back(std::move(*piece));
    }
    if (pieces.size() != lines.size()) {
        fail("the line splitter cuts " + std::to_string(pieces.size()) + " lines, not " +
                 std::to_string(lines.size()),
             input);
    }

    scenario::IncrementalReader reader(kName);
    std::size_t nextCommand = 0;
    std::vector<scenario::ScenarioCommand> commands;
    for (std::size_t number = 1; number <= lastToCompare; ++number) {
        const std::string_view line = lines[number - 1];
        const scenario::LineSplitter::Piece& piece = pieces[number - 1];
        const bool ended = number < lines.size() || endsWithNewline;
        if (piece.text != line || piece.ended != ended) {
            fail("the line splitter cuts line " + std::to_string(number) + " differently", input);
        }
        const scenario::IncrementalReader::Line answer = reader.feed(piece.text, piece.ended);
        if (answer.error) {
            checkDiagnostic(*answer.error, number, input);
            if (error == nullptr || number != error->line || answer.error->message != error->message) {
                fail("the incremental reader refuses line " + std::to_string(number) + " (" +
                         answer.error->message + "), the whole-file reader " +
                         (error == nullptr ? std::string("does not")
                                           : "refuses line " + std::to_string(error->line) + " (" + error->message +
                                                 ")"),
                     input);
            }
            return;
        }
        if (error != nullptr && number == error->line) {
            fail("the incremental reader accepts line " + std::to_string(number) + ", which the whole file refuses",
                 input);
        }
        // --check and --update read a file's expected lines this way.
        if (read != nullptr && number <= read->lines.size()) {
            const scenario::SourceLine& whole = read->lines[number - 1];
            if (answer.kind != whole.kind || (whole.kind == scenario::LineKind::expected &&
                                              answer.expected != std::string_view(whole.text).substr(2))) {
                fail("the readers disagree on what line " + std::to_string(number) + " is", input);
            }
        }
        if (answer.command) {
            if (answer.command->line != number) {
                fail("the incremental reader numbers line " + std::to_string(number) + " as " +
                         std::to_string(answer.command->line),
                     input);
            }
            if (read != nullptr) {
                if (nextCommand >= read->commands.size() || read->commands[nextCommand].line != number ||
                    !(read->commands[nextCommand].command == answer.command->command)) {
                    fail("the readers disagree on the command on line " + std::to_string(number), input);
                }
                ++nextCommand;
            }
        } else if (read != nullptr && nextCommand < read->commands.size() &&
                   read->commands[nextCommand].line == number) {
            fail("the incremental reader finds no command on line " + std::to_string(number), input);
        }
    }
    if (read != nullptr && nextCommand != read->commands.size()) {
        fail("the readers found different numbers of commands", input);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string_view> lines = linesOf(input);
    const std::variant<scenario::Scenario, scenario::Diagnostic> whole = scenario::readScenario(kName, input);
    if (const auto* error = std::get_if<scenario::Diagnostic>(&whole)) {
        checkDiagnostic(*error, lines.size(), input);
    } else {
        checkScenario(std::get<scenario::Scenario>(whole), lines.size(), input);
        checkPrinted(std::get<scenario::Scenario>(whole), input);
    }
    checkIncremental(whole, lines, input);
    return 0;
}
