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

std::string unifiedDiff(std::string_view beforeName, std::string_view afterName,
                        const std::vector<DiffLine>& script, std::size_t context) {
    std::vector<std::size_t> changes;
    for (std::size_t k = 0; k < script.size(); ++k) {
        if (script[k].op != DiffLine::Op::same) changes.push_back(k);
    }
    if (changes.empty()) return "";

    // Line numbers (1-based) of each script entry on either side, as if the
    // entry were there: for an added line its "before" number is the next
    // line of before, and the other way round.
    std::vector<std::size_t> beforeNumber(script.size() + 1);
    std::vector<std::size_t> afterNumber(script.size() + 1);
    std::size_t nextBefore = 1;
    std::size_t nextAfter = 1;
    for (std::size_t k = 0; k < script.size(); ++k) {
        beforeNumber[k] = nextBefore;
        afterNumber[k] = nextAfter;
        if (script[k].op != DiffLine::Op::added) ++nextBefore;
        if (script[k].op != DiffLine::Op::removed) ++nextAfter;
    }
    beforeNumber[script.size()] = nextBefore;
    afterNumber[script.size()] = nextAfter;

    auto range = [](std::size_t start, std::size_t count) {
        if (count == 1) return std::to_string(start);
        if (count == 0) return std::to_string(start - 1) + ",0";
        return std::to_string(start) + "," + std::to_string(count);
    };

    std::string out = "--- " + std::string(beforeName) + "\n+++ " + std::string(afterName) + "\n";
    std::size_t c = 0;
    while (c < changes.size()) {
        // One hunk: changes closer than twice the context share it.
        std::size_t last = c;
        while (last + 1 < changes.size() && changes[last + 1] - changes[last] <= 2 * context + 1) ++last;
        const std::size_t begin = changes[c] > context ? changes[c] - context : 0;
        const std::size_t end = std::min(script.size(), changes[last] + context + 1);
        std::size_t beforeCount = 0;
        std::size_t afterCount = 0;
        for (std::size_t k = begin; k < end; ++k) {
            if (script[k].op != DiffLine::Op::added) ++beforeCount;
            if (script[k].op != DiffLine::Op::removed) ++afterCount;
        }
        out += "@@ -" + range(beforeNumber[begin], beforeCount) + " +" + range(afterNumber[begin], afterCount) +
               " @@\n";
        for (std::size_t k = begin; k < end; ++k) {
            const char mark = script[k].op == DiffLine::Op::same      ? ' '
                              : script[k].op == DiffLine::Op::removed ? '-'
                                                                      : '+';
            out += mark;
            out += script[k].text;
            out += '\n';
        }
        c = last + 1;
    }
    return out;
}

}  // namespace simulator::scenario
