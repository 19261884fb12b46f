#include "engine/unified_log.h"

#include <cstdarg>
#include <map>
#include <string>
#include <utility>

#include "platform/sim/control/journal.h"
#include "platform/sim/control/log.h"
#include "platform/sim/machine/machine_state.h"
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

}  // namespace sim

namespace mac {

os_log_t os_log_create(const char* subsystem, const char* category) {
    static auto* handles = new std::map<std::pair<std::string, std::string>, sim::Log*>;
    std::pair<std::string, std::string> key{subsystem, category};
    auto found = handles->find(key);
    if (found == handles->end()) {
        found = handles->emplace(key, new sim::Log(subsystem, category)).first;
    }
    return sim::handle<os_log_t>(found->second);
}

bool os_log_info_enabled(os_log_t log) {
    sim::as<sim::Log>(log, sim::Kind::log);
    return sim::infoLogging();
}

void os_log_info(os_log_t log, const char* format, ...) {
    const sim::Log* handle = sim::as<sim::Log>(log, sim::Kind::log);
    ++sim::processState().infoMessageCalls;
    if (!sim::infoLogging()) {
        return;
    }
    // Called from the event-tap callback: formatted into the journal's ring,
    // which allocates nothing.
    va_list arguments;
    va_start(arguments, format);
    sim::Journal::instance().recordLogMessage(handle->category().c_str(), format, arguments);
    va_end(arguments);
}

}  // namespace mac
