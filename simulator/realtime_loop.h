// --realtime: the scenario runs on wall-clock time. Commands come from a
// file read whole beforehand, or from a descriptor line by line as they
// arrive; between them the machine's timers fire when they fall due.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "simulator/machine.h"
#include "simulator/scenario_stream.h"

namespace simulator {

struct RealtimeInput {
    std::string name;              // as diagnostics name it
    ScenarioStream* file = nullptr;  // a file, checked whole already
    int descriptor = -1;           // otherwise: read from here as it comes
};

// Runs until the agent ends (status 0), or the input ends with no agent
// running (status 0), or a scenario error (status 2, reported on `err`).
// Transcript lines go to `out` as they happen. A signal noted meanwhile
// (host/noted_signals.h) takes its default action once `out` is flushed.
int runRealtime(Machine& machine, const RealtimeInput& input, std::ostream& out, std::ostream& err);

}  // namespace simulator
