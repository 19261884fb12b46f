#include "tests/model/shrink.h"

#include <algorithm>

namespace halvorin::testing {

Shrunk shrink(std::vector<Step> steps, const RunResult& failure) {
    Shrunk best{std::move(steps), failure, 0};
    // Nothing after the failing step matters.
    best.steps.resize(failure.failingStep + 1);

    auto stillFails = [&](const std::vector<Step>& candidate) {
        ++best.runs;
        RunResult result = runSteps(candidate);
        if (result.outcome == RunResult::Outcome::failed && result.rule == failure.rule) {
            best.steps = candidate;
            best.steps.resize(result.failingStep + 1);
            best.result = result;
            return true;
        }
        return false;
    };

    std::size_t chunk = std::max<std::size_t>(1, best.steps.size() / 2);
    while (true) {
        bool dropped = false;
        // Walk from the end, so that a failure that moves earlier keeps the
        // remaining indices meaningful.
        for (std::size_t end = best.steps.size(); end > 0;) {
            const std::size_t begin = end > chunk ? end - chunk : 0;
            std::vector<Step> candidate;
            candidate.reserve(best.steps.size());
            candidate.insert(candidate.end(), best.steps.begin(), best.steps.begin() + static_cast<std::ptrdiff_t>(begin));
            if (end < best.steps.size()) {
                candidate.insert(candidate.end(), best.steps.begin() + static_cast<std::ptrdiff_t>(end), best.steps.end());
            }
            if (!candidate.empty() && stillFails(candidate)) {
                dropped = true;
                end = std::min(begin, best.steps.size());
            } else {
                end = begin;
            }
        }
        if (chunk > 1) {
            if (!dropped) chunk = std::max<std::size_t>(1, chunk / 2);
            continue;
        }
        if (dropped) continue;
        // Steps that only make sense together (a signal, the wait that acts
        // on it and the next launch) go only together: try short runs of
        // neighbours at every place.
        for (std::size_t width = 2; width <= 4 && !dropped; ++width) {
            for (std::size_t begin = 0; begin + width <= best.steps.size() && !dropped; ++begin) {
                std::vector<Step> candidate(best.steps.begin(), best.steps.begin() + static_cast<std::ptrdiff_t>(begin));
                candidate.insert(candidate.end(), best.steps.begin() + static_cast<std::ptrdiff_t>(begin + width),
                                 best.steps.end());
                dropped = !candidate.empty() && stillFails(candidate);
            }
        }
        if (!dropped) break;
    }
    return best;
}

}  // namespace halvorin::testing
