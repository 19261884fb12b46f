// The system's unified log, as the agent uses it: one category handle and
// informational messages that are formatted only when that level is enabled.
#pragma once

namespace mac {

struct OSLogObject;
using os_log_t = OSLogObject*;

// The handle of one category of a subsystem; kept for the life of the process.
os_log_t os_log_create(const char* subsystem, const char* category);

// Whether informational messages of this handle are recorded at all. Callers
// test it first so that nothing is formatted when they are not.
bool os_log_info_enabled(os_log_t log);

// One informational message, printf-formatted. Never allocates on the heap,
// so it may be called from the event-tap callback.
void os_log_info(os_log_t log, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace mac
