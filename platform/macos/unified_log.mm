// The unified log over the real os_log. Messages are formatted here, into a
// buffer on the stack, and handed to the log as one public string, so that
// the log records the text rather than "<private>".
//
// This file is on the event-tap path: nothing here allocates, locks or does
// I/O of its own.
#include "engine/unified_log.h"

// After the seam header: <os/log.h> defines os_log_info and
// os_log_info_enabled as function-like macros. The definitions below put the
// seam's names in parentheses so that the macros do not apply to them.
#import <os/log.h>

#include <cstdarg>
#include <cstdio>

mac::os_log_t mac::os_log_create(const char* subsystem, const char* category) {
    // The process keeps this handle until it ends, so one reference leaves
    // ARC's care with it and is never given back.
    return static_cast<mac::os_log_t>((__bridge_retained void*)::os_log_create(subsystem, category));
}

// The handle the seam passes back is the log object itself. The process
// holds it until it ends (above), so the functions below use it unretained:
// no reference is taken or given back on the event path.

namespace {

// The platform's logging macro declares locals of type os_log_t and calls
// os_log_type_enabled and _os_log_impl by their plain names. Expanded inside
// a definition of namespace mac, those names would find the seam's own
// os_log_t and functions, so the macro is used only here, at global scope.
void writeInfo(__unsafe_unretained const ::os_log_t log, const char* message) {
    os_log_with_type(log, OS_LOG_TYPE_INFO, "%{public}s", message);
}

}  // namespace

bool(mac::os_log_info_enabled)(mac::os_log_t log) {
    __unsafe_unretained const ::os_log_t handle = (__bridge ::os_log_t)static_cast<void*>(log);
    return ::os_log_type_enabled(handle, OS_LOG_TYPE_INFO);
}

void(mac::os_log_info)(mac::os_log_t log, const char* format, ...) {
    __unsafe_unretained const ::os_log_t handle = (__bridge ::os_log_t)static_cast<void*>(log);
    // Long enough for any message of the agent; a longer one is cut, not lost.
    char message[256];
    std::va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    writeInfo(handle, message);
}
