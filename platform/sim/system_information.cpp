// What halvorin-report asks of the system about the Mac, thin over the
// machine's singletons and defaults in runtime/: a fixed system version and
// architecture, the agent as the one application that may be running, and
// the preferences.
#include "report/system_information.h"

#include <string>

#include "platform/sim/control/property_values.h"
#include "platform/sim/control/string.h"
#include "platform/sim/runtime/system_objects.h"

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
    sim::Array* running = sim::newRunningApplications(sim::utf8Of(bundleIdentifier));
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
    return sim::copyPreference(sim::stringFrom(key)->utf8(), sim::stringFrom(applicationID)->utf8());
}

}  // namespace mac
