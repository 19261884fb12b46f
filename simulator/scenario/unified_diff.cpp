#include "simulator/scenario/unified_diff.h"

#include <algorithm>

namespace simulator::scenario {

namespace {

// Beyond this many cells the table of the longest common subsequence is not
// worth its memory.
constexpr std::size_t kMaximumTable = std::size_t{1} << 22;

}  // namespace

std::vector<DiffLine> diffLines(const std::vector<std::string>& before,
                                const std::vector<std::string>& after) {
    std::size_t prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix]) ++prefix;
    std::size_t suffix = 0;
    while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
        ++suffix;
    }
    std::vector<DiffLine> script;
    for (std::size_t i = 0; i < prefix; ++i) script.push_back({DiffLine::Op::same, before[i]});

    const std::size_t n = before.size() - prefix - suffix;
    const std::size_t m = after.size() - prefix - suffix;
    auto a = [&](std::size_t i) -> const std::string& { return before[prefix + i]; };
    auto b = [&](std::size_t j) -> const std::string& { return after[prefix + j]; };
    if (n > 0 && m > 0 && (n + 1) * (m + 1) <= kMaximumTable) {
        // lcs[i][j]: the longest common subsequence of a[i..] and b[j..].
        std::vector<std::size_t> lcs((n + 1) * (m + 1), 0);
        auto at = [&](std::size_t i, std::size_t j) -> std::size_t& { return lcs[i * (m + 1) + j]; };
        for (std::size_t i = n; i-- > 0;) {
            for (std::size_t j = m; j-- > 0;) {
                at(i, j) = a(i) == b(j) ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
            }
        }
        std::size_t i = 0;
        std::size_t j = 0;
        while (i < n || j < m) {
            if (i < n && j < m && a(i) == b(j)) {
                script.push_back({DiffLine::Op::same, a(i)});
                ++i;
                ++j;
            } else if (j < m && (i == n || at(i, j + 1) > at(i + 1, j))) {
                // On a tie the removal goes first, so that within a change
                // the old lines come before the new.
                script.push_back({DiffLine::Op::added, b(j)});
                ++j;
            } else {
                script.push_back({DiffLine::Op::removed, a(i)});
                ++i;
            }
        }
    } else {
        for (std::size_t i = 0; i < n; ++i) script.push_back({DiffLine::Op::removed, a(i)});
        for (std::size_t j = 0; j < m; ++j) script.push_back({DiffLine::Op::added, b(j)});
    }
    for (std::size_t i = before.size() - suffix; i < before.size(); ++i) {
        script.push_back({DiffLine::Op::same, before[i]});
    }
    return script;
}

UnifiedDiffWriter::UnifiedDiffWriter(std::string_view beforeName, std::string_view afterName, std::size_t context)
    : header_("--- " + std::string(beforeName) + "\n+++ " + std::string(afterName) + "\n"), context_(context) {}

void UnifiedDiffWriter::addToHunk(DiffLine::Op op, std::string_view text) {
    hunk_ += op == DiffLine::Op::same ? ' ' : op == DiffLine::Op::removed ? '-' : '+';
    hunk_ += text;
    hunk_ += '\n';
    if (op != DiffLine::Op::added) ++hunkBeforeCount_;
    if (op != DiffLine::Op::removed) ++hunkAfterCount_;
}

void UnifiedDiffWriter::line(DiffLine::Op op, std::string_view text) {
    if (op == DiffLine::Op::same) {
        same_.emplace_back(text);
        if (!inHunk_) {
            if (same_.size() > context_) same_.pop_front();
        } else if (same_.size() > 2 * context_) {
            // No change within twice the context: the hunk ends after its
            // context, and the last of these lines are the next one's.
            for (std::size_t k = 0; k < context_; ++k) addToHunk(DiffLine::Op::same, same_[k]);
            writeHunk();
            while (same_.size() > context_) same_.pop_front();
        }
    } else {
        if (!inHunk_) {
            inHunk_ = true;
            hunkBefore_ = nextBefore_ - same_.size();
            hunkAfter_ = nextAfter_ - same_.size();
        }
        for (const std::string& context : same_) addToHunk(DiffLine::Op::same, context);
        same_.clear();
        addToHunk(op, text);
    }
    if (op != DiffLine::Op::added) ++nextBefore_;
    if (op != DiffLine::Op::removed) ++nextAfter_;
}

void UnifiedDiffWriter::writeHunk() {
    // An empty side names the line before it, as patch reads it.
    auto range = [](std::size_t start, std::size_t count) {
        if (count == 1) return std::to_string(start);
        if (count == 0) return std::to_string(start - 1) + ",0";
        return std::to_string(start) + "," + std::to_string(count);
    };
    if (out_.empty()) out_ = header_;
    out_ += "@@ -" + range(hunkBefore_, hunkBeforeCount_) + " +" + range(hunkAfter_, hunkAfterCount_) + " @@\n";
    out_ += hunk_;
    hunk_ = std::string();
    hunkBeforeCount_ = 0;
    hunkAfterCount_ = 0;
    inHunk_ = false;
}

std::string UnifiedDiffWriter::finish() {
    if (inHunk_) {
        for (std::size_t k = 0; k < same_.size() && k < context_; ++k) addToHunk(DiffLine::Op::same, same_[k]);
        writeHunk();
    }
    same_.clear();
    return std::move(out_);
}

std::string unifiedDiff(std::string_view beforeName, std::string_view afterName,
                        const std::vector<DiffLine>& script, std::size_t context) {
    UnifiedDiffWriter writer(beforeName, afterName, context);
    for (const DiffLine& entry : script) writer.line(entry.op, entry.text);
    return writer.finish();
}

}  // namespace simulator::scenario
