// The expected transcript lines written in a scenario, against the
// transcript of a run: how they differ, and the scenario rewritten with the
// run's lines. Both work on the scenario's text as it was read and on the
// transcripts of the commands that differ alone, so that what a run keeps
// is no more than its file and the lines that are not as written.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "simulator/scenario/diagnostic.h"

namespace simulator::scenario {

// The transcripts of the commands whose lines are not the ones written
// under them, by the command's place in the scenario (0: the first), added
// in the scenario's order; held as one text, each line ended by a '\n',
// which no transcript line holds.
class DifferingTranscripts {
public:
    void add(std::size_t command, const std::vector<std::string>& lines);
    bool empty() const { return commands_.empty(); }
    // The command's transcript when it differs; nullopt when it does not.
    std::optional<std::vector<std::string_view>> linesOf(std::size_t command) const;

private:
    struct Entry {
        std::size_t command;
        std::size_t begin;  // of its lines in text_
    };
    std::vector<Entry> commands_;
    std::string text_;
};

// The scenario's text (read without an error) with every differing
// command's expected lines replaced by its transcript; every other line is
// kept as it was, line end included. The new lines take the place of the
// command's first expected line, or follow the command when it had none;
// they end as the file's first line ends. A command whose lines do not
// differ keeps them as they are, comments among them included.
//
// A transcript line that would not read back as itself once written as an
// expected line (one longer than a scenario line may be) is never written:
// the result is then the error at its command's line, and no text.
std::variant<std::string, Diagnostic> updatedText(const std::string& name, std::string_view text,
                                                  const DifferingTranscripts& differing);

// A unified diff from the scenario as written to the scenario as --update
// would write it, so that its line numbers are the scenario's own, with its
// name and lines shown with their control characters escaped; "" when no
// command differs.
std::string transcriptDiff(const std::string& name, std::string_view text, const DifferingTranscripts& differing);

}  // namespace simulator::scenario
