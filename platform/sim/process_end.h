// The end of the simulated agent process, as the kernel sees it: every
// service forgets what the process had, and every object it still owned is
// reclaimed at once. The machine itself (devices, trust, the defaults store,
// the cursor, fault switches) stays as it was.
#pragma once

namespace sim {

// Call only once nothing of the ended process runs any more, and after
// whatever the process itself let go while it unwound.
void endProcess();

}  // namespace sim
