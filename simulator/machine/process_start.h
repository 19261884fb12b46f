// A process start, in one call, for every harness that starts the engine or
// the agent more than once in one program: the simulated process that ran
// ends (the simulated kernel takes back whatever it still held), and every
// process-wide variable of the core is at the value a new process finds.
// The core knows nothing of the simulator, so it is put back from here.
//
// One function per program, since a harness of the engine alone links the
// engine's sources and not the agent around them.
#pragma once

namespace simulator::machine {

// The engine alone: heldSender, eventTap and mappingLog as at a process
// start, and then the "mapping" log handle made as the entry point makes it,
// since no entry point runs in the engine's harnesses.
void startEngineProcess();

// The whole agent: terminationRequested and statusIconCache too, and no log
// handle, which the agent's own entry point makes (halvorin::main, or
// halvorin::launch for a harness that drives the delegate itself), so that
// an entry point that forgot it would show.
void startAgentProcess();

}  // namespace simulator::machine
