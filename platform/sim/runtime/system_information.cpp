// The simulated Mac as halvorin-report asks after it: the system's
// singletons, the agent as the one application that may be running, and the
// preferences the user defaults keep.
#include "platform/sim/runtime/system_objects.h"

#include <string>
#include <string_view>
#include <variant>

#include "platform/sim/runtime/machine_state.h"
#include "platform/sim/control/property_values.h"
#include "platform/sim/control/string.h"
#include "platform/sim/control/user_defaults_domains.h"

namespace sim {

namespace {

// A process-wide singleton of the system's, never counted.
class Singleton final : public Object {
public:
    Singleton() : Object(Kind::other) { makeImmortal(); }
};

}  // namespace

Object* processInfoObject() {
    static Singleton* const info = new Singleton;
    return info;
}

Object* currentApplicationObject() {
    static Singleton* const application = new Singleton;
    return application;
}

namespace {

// What NSRunningApplication says of the agent's process while it runs.
Object* agentApplicationObject() {
    static Singleton* const application = new Singleton;
    return application;
}

// The agent's process exists from its first message to the application
// object until it ends.
bool agentRunning() { return processState().application != nullptr; }

// A new object of the caller's for a value of a domain of its own.
Object* newValueObject(const DefaultsDomainValue& value) {
    struct Make {
        Object* operator()(bool flag) const { return sharedBoolean(flag); }
        Object* operator()(long long integer) const { return Number::newInteger(integer); }
        Object* operator()(double floating) const { return Number::newFloating(floating); }
        Object* operator()(const std::u16string& text) const { return new String(text); }
    };
    return std::visit(Make{}, value);
}

}  // namespace

Array* newRunningApplications(std::string_view bundleIdentifier) {
    auto* running = new Array;
    if (agentRunning() && bundleIdentifier == kAgentBundleIdentifier) {
        running->append(agentApplicationObject());
    }
    return running;
}

Object* copyPreference(const std::string& name, const std::string& domain) {
    const DefaultsStore& store = machineState().defaults;
    if (domain == kAgentBundleIdentifier) {
        // The agent's own domain holds booleans only.
        const auto found = store.values.find(name);
        return found == store.values.end() ? nullptr : sharedBoolean(found->second);
    }
    const auto suite = store.domains.find(domain);
    if (suite == store.domains.end()) {
        return nullptr;
    }
    const auto found = suite->second.find(name);
    return found == suite->second.end() ? nullptr : newValueObject(found->second);
}

}  // namespace sim

