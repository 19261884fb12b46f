// Delta debugging over a failing list of steps: drops chunks, then single
// steps, for as long as what is left still fails by the same rule, and
// gives back the shortest list it found.
#pragma once

#include <vector>

#include "tests/model/model_run.h"
#include "tests/model/model_step.h"

namespace halvorin::testing {

struct Shrunk {
    std::vector<Step> steps;
    RunResult result;
    int runs = 0;  // how many candidate runs it took
};

Shrunk shrink(std::vector<Step> steps, const RunResult& failure);

}  // namespace halvorin::testing
