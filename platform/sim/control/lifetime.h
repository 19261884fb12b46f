// The two lifetimes of the simulated macOS, begun and ended in one place.
//
// A machine boots with no devices, the agent's process not trusted (and its
// event-posting access following its trust), the cursor at the origin with
// no modifier flags, informational logging on, the user defaults empty and
// in memory, the clock at zero, no main-loop driver, nothing observed yet
// and every fault off. Processes of the agent come and go on it; when one
// ends, every service forgets what the process had and every object it
// still owned is reclaimed at once, while the machine itself (devices,
// trust, posting access, defaults, cursor, faults, the clock, the journal,
// the faults counted so far) stays as it was.
//
// Neither touches the agent's own process-wide variables: the core knows
// nothing of the simulator, so its harnesses put those back themselves
// (simulator/machine/process_start.h).
#pragma once

namespace sim {

// A fresh machine, as at power-on. A process still running on the old one
// is ended first.
void bootMachine();

// The agent process has ended. Call only once nothing of it runs any more,
// and after whatever the process itself let go while it unwound.
void endProcess();

}  // namespace sim
