// The unified log's model: one handle per subsystem and category, the switch
// for informational messages, and the messages counted and journalled.
#include "platform/sim/log/log_handles.h"

#include <cstdarg>
#include <map>
#include <string>
#include <utility>

#include "platform/sim/control/journal.h"
#include "platform/sim/control/log.h"
#include "platform/sim/runtime/machine_state.h"
#include "platform/sim/control/object.h"

namespace sim {

namespace {

class Log final : public Object {
public:
    Log(std::string subsystem, std::string category)
        : Object(Kind::log), subsystem_(std::move(subsystem)), category_(std::move(category)) {
        // Log handles live as long as the machine, like the system's own:
        // the same subsystem and category always give the same handle.
        makeImmortal();
    }
    const std::string& subsystem() const { return subsystem_; }
    const std::string& category() const { return category_; }

private:
    std::string subsystem_;
    std::string category_;
};

}  // namespace

void setInfoLogging(bool on) { machineState().infoLogging = on; }
bool infoLogging() { return machineState().infoLogging; }
std::size_t infoMessageCalls() { return processState().infoMessageCalls; }

mac::os_log_t logHandle(const char* subsystem, const char* category) {
    static auto* handles = new std::map<std::pair<std::string, std::string>, Log*>;
    std::pair<std::string, std::string> key{subsystem, category};
    auto found = handles->find(key);
    if (found == handles->end()) {
        found = handles->emplace(key, new Log(subsystem, category)).first;
    }
    return handle<mac::os_log_t>(found->second);
}

void checkLogHandle(mac::os_log_t log) { as<Log>(log, Kind::log); }

void logInfo(mac::os_log_t log, const char* format, va_list arguments) {
    const Log* handle = as<Log>(log, Kind::log);
    ++processState().infoMessageCalls;
    if (!infoLogging()) {
        return;
    }
    // Formatted into the journal's ring, which allocates nothing.
    Journal::instance().recordLogMessage(handle->category().c_str(), format, arguments);
}

}  // namespace sim

