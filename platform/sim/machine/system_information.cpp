// The simulated Mac as halvorin-report asks after it (report/system_information.h):
// a fixed system version and architecture, the agent as the one application
// that may be running, and the preferences the user defaults keep.
#include "report/system_information.h"

#include <string>
#include <string_view>
#include <variant>

#include "platform/sim/machine/machine_state.h"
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

Object* processInfoObject() {
    static Singleton* const info = new Singleton;
    return info;
}

Object* currentApplicationObject() {
    static Singleton* const application = new Singleton;
    return application;
}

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

}  // namespace sim

namespace mac {

NSProcessInfoRef processInfo() { return sim::handle<NSProcessInfoRef>(sim::processInfoObject()); }

NSStringRef operatingSystemVersionString(NSProcessInfoRef info) {
    if (info == nullptr) {
        return nullptr;
    }
    // Says what it is, so that a report made on the simulated Mac is never
    // taken for one from a real Mac.
    static const NSStringRef version = constantString("Version 14.2 (simulated)");
    return version;
}

NSRunningApplicationRef currentApplication() {
    return sim::handle<NSRunningApplicationRef>(sim::currentApplicationObject());
}

NSInteger executableArchitecture(NSRunningApplicationRef application) {
    return application == nullptr ? 0 : NSBundleExecutableArchitectureARM64;
}

NSArrayRef runningApplicationsWithBundleIdentifier(NSStringRef bundleIdentifier) {
    auto* running = new sim::Array;
    if (bundleIdentifier != nullptr && sim::agentRunning() &&
        sim::stringFrom(bundleIdentifier)->utf8() == sim::kAgentBundleIdentifier) {
        running->append(sim::agentApplicationObject());
    }
    running->autorelease();
    return sim::handle<NSArrayRef>(running);
}

NSUInteger count(NSArrayRef array) {
    return array == nullptr ? 0 : sim::as<sim::Array>(array, sim::Kind::array)->values().size();
}

CFTypeRef CFPreferencesCopyAppValue(CFStringRef key, CFStringRef applicationID) {
    if (key == nullptr || applicationID == nullptr) {
        return nullptr;
    }
    const std::string name = sim::stringFrom(key)->utf8();
    const std::string domain = sim::stringFrom(applicationID)->utf8();
    const sim::DefaultsStore& store = sim::machineState().defaults;
    if (domain == sim::kAgentBundleIdentifier) {
        // The agent's own domain holds booleans only.
        const auto found = store.values.find(name);
        return found == store.values.end() ? nullptr : sim::sharedBoolean(found->second);
    }
    const auto suite = store.domains.find(domain);
    if (suite == store.domains.end()) {
        return nullptr;
    }
    const auto found = suite->second.find(name);
    return found == suite->second.end() ? nullptr : sim::newValueObject(found->second);
}

}  // namespace mac
