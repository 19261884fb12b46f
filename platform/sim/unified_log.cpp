// The unified log's calls, thin over the log model in log/.
#include "engine/unified_log.h"

#include <cstdarg>

#include "platform/sim/control/log.h"
#include "platform/sim/log/log_handles.h"

namespace mac {

os_log_t os_log_create(const char* subsystem, const char* category) {
    return sim::logHandle(subsystem, category);
}

bool os_log_info_enabled(os_log_t log) {
    sim::checkLogHandle(log);
    return sim::infoLogging();
}

void os_log_info(os_log_t log, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    sim::logInfo(log, format, arguments);
    va_end(arguments);
}

}  // namespace mac
