// What a new process of the agent starts with: every process-wide variable
// of the core at its initial value. The simulated kernel (sim::endProcess)
// reclaims the objects of a process that ended; this puts the agent's own
// variables back, so that the next launch is a process start.
#pragma once

namespace simulator::machine {

void resetAgentProcessWideState();

}  // namespace simulator::machine
