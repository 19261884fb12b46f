// Runs a list of steps on the real agent in halvorin-sim's simulated machine
// and, in lockstep, on the independent model, checking after every step
// what the applications saw, what the world saw and what the process holds.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tests/model/model_step.h"

namespace halvorin::testing {

struct RunResult {
    enum class Outcome {
        passed,
        failed,
        // A step that halvorin-sim would refuse in that state: the list is
        // not a runnable scenario (only shrinking makes such lists).
        notRunnable,
    };
    Outcome outcome = Outcome::passed;
    std::size_t failingStep = 0;  // 0-based, when failed
    // Which rule broke, for keeping a shrunk run on the same fault.
    std::string rule;
    std::string message;
};

RunResult runSteps(const std::vector<Step>& steps);

}  // namespace halvorin::testing
