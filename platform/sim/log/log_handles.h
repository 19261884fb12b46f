#pragma once

#include <cstdarg>

#include "engine/unified_log.h"

namespace sim {

// The one handle for a subsystem and category: made at the first ask and kept
// for the machine's life, as the system keeps its own.
mac::os_log_t logHandle(const char* subsystem, const char* category);

// Stops, as the platform does, on anything that is not a log handle.
void checkLogHandle(mac::os_log_t log);

// An info message: always counted, written to the journal's ring only while
// info logging is on. Called from the event-tap callback, so it allocates
// nothing.
void logInfo(mac::os_log_t log, const char* format, va_list arguments);

}  // namespace sim
