// What a new process of the agent starts with: every process-wide variable
// of the core at its initial value, one function per subsystem. The
// simulated kernel (sim::endProcess) reclaims the objects of a process that
// ended; these put the core's own variables back, so that the next launch
// is a process start. Harnesses that run the engine alone call the
// engine's; those that run the whole agent call the agent's, which puts the
// engine's back too.
#pragma once

namespace simulator::machine {

// heldSender, eventTap and mappingLog.
void resetEngineProcessState();

// terminationRequested and statusIconCache, and the engine's.
void resetAgentProcessState();

}  // namespace simulator::machine
