// Line differences and their unified-diff form.
#pragma once

#include <cstddef>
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

// The script as a unified diff with `context` lines around each change, under
// the headers `--- BEFORE` and `+++ AFTER`; "" when nothing changed.
std::string unifiedDiff(std::string_view beforeName, std::string_view afterName,
                        const std::vector<DiffLine>& script, std::size_t context = 3);

}  // namespace simulator::scenario
