// --realtime: the scenario runs on wall-clock time. Commands come from a
// file read whole beforehand, or from a descriptor line by line as they
// arrive; between them the machine's timers fire when they fall due.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "simulator/machine.h"
#include "simulator/scenario/reader.h"

namespace simulator {

struct RealtimeInput {
    std::string name;                 // as diagnostics name it
    std::optional<scenario::Scenario> scenario;  // a file, already read
    int descriptor = -1;               // otherwise: read from here
};

// Runs until the agent ends (status 0), or the input ends with no agent
// running (status 0), or a scenario error (status 2, reported on `err`).
// Transcript lines go to `out` as they happen.
int runRealtime(Machine& machine, const RealtimeInput& input, std::ostream& out, std::ostream& err);

}  // namespace simulator
