// The engine's process-wide state. Everything here is touched only on the
// main thread (the tap callback, the reconciler and termination all run on
// the main run loop), so none of it is locked.
#pragma once

#include <cstdint>

#include "engine/quartz_event_services.h"
#include "engine/unified_log.h"

namespace halvorin {

// Sender ID of the device whose converted middle button is down; 0 when none.
// One variable, so at most one device holds the converted button.
extern std::uint64_t heldSender;

// The installed event tap, or null. Set and cleared only by event_tap.cpp.
extern mac::CFMachPortRef eventTap;

// The "mapping" category of the agent's log, created once by the entry point.
extern mac::os_log_t mappingLog;

// Makes mappingLog under `subsystem`, the agent's bundle identifier: what
// the entry point does first, and what a harness of the engine alone does in
// its stead.
void openMappingLog(const char* subsystem);

}  // namespace halvorin
