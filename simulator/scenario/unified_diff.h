// Line differences and their unified-diff form.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace simulator::scenario {

struct DiffLine {
    enum class Op { same, removed, added };
    Op op = Op::same;
    std::string text;
};

// A shortest edit script from `before` to `after` (longest common
// subsequence). Past a size where that costs too much, the differing middle
// is given as removed and then added whole.
std::vector<DiffLine> diffLines(const std::vector<std::string>& before,
                                const std::vector<std::string>& after);

// A unified diff written as its script comes, a line at a time, with
// `context` lines around each change, under the headers `--- BEFORE` and
// `+++ AFTER`. It holds no more of the script than the hunk at hand (and
// the context before it), however long the script is.
class UnifiedDiffWriter {
public:
    UnifiedDiffWriter(std::string_view beforeName, std::string_view afterName, std::size_t context = 3);
    void line(DiffLine::Op op, std::string_view text);
    // The diff; "" when nothing changed.
    std::string finish();

private:
    void addToHunk(DiffLine::Op op, std::string_view text);
    void writeHunk();

    std::string header_;
    std::size_t context_;
    std::string out_;
    // Lines that are the same on both sides and may yet be context: before
    // a hunk the last `context_` of them, in a hunk those since its last
    // change.
    std::deque<std::string> same_;
    bool inHunk_ = false;
    // The hunk at hand: its lines as the diff writes them, how many it has
    // of either side, and the numbers (1-based) of its first line.
    std::string hunk_;
    std::size_t hunkBeforeCount_ = 0;
    std::size_t hunkAfterCount_ = 0;
    std::size_t hunkBefore_ = 0;
    std::size_t hunkAfter_ = 0;
    // The numbers of the next line on either side.
    std::size_t nextBefore_ = 1;
    std::size_t nextAfter_ = 1;
};

// The script as a unified diff (UnifiedDiffWriter); "" when nothing changed.
std::string unifiedDiff(std::string_view beforeName, std::string_view afterName,
                        const std::vector<DiffLine>& script, std::size_t context = 3);

}  // namespace simulator::scenario
