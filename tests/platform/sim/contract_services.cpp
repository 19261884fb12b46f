// The contract suite's services over the simulated platform.
#include "tests/platform/contract/contract_services.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/sim/control/io_registry.h"
#include "platform/sim/control/object.h"
#include "platform/sim/control/property_values.h"
#include "platform/sim/control/run_loop.h"
#include "platform/sim/control/string.h"
#include "platform/sim/control/user_defaults_domains.h"
#include "platform/sim/control/window_server.h"

namespace {

template <class Handle>
Handle autoreleased(sim::Object* object) {
    object->autorelease();
    return sim::handle<Handle>(object);
}

// The machine's own entries, as every Mac's registry has them: the root,
// the platform expert device below it, and a built-in keyboard below that
// (its HID device, the interface, and the event service that sends its
// events). Their IDs lie below every ID the simulated registry hands out by
// itself, so they can be told apart from a device's.
constexpr std::uint64_t kRootID = 0x100000000;
constexpr std::uint64_t kPlatformExpertID = 0x100000010;
constexpr std::uint64_t kKeyboardID = 0x100000020;

void enter(sim::MachineEntrySetup setup) {
    std::string error;
    if (sim::addMachineEntry(setup, &error) == 0) {
        std::fprintf(stderr, "contract: cannot enter the machine's registry entries: %s\n", error.c_str());
        std::abort();
    }
}

// Enters them unless they are there (again, after a reset of the registry).
void enterMachineEntries() {
    for (std::uint64_t id : sim::serviceEntryIDsOfClass("IOPlatformExpertDevice")) {
        if (id == kPlatformExpertID) {
            return;
        }
    }
    enter({kRootID, {"IORegistryEntry"}, 0, {}});
    enter({kPlatformExpertID,
           {"IOPlatformExpertDevice", "IOService", "IORegistryEntry"},
           kRootID,
           {{"IOPlatformUUID", "5F0C3A7E-1B2D-4E6F-8A9B-0C1D2E3F4A5B"},
            {"IOPlatformSerialNumber", "SIMULATED0"},
            {"model", sim::PropertyValue::data({'M', 'a', 'c', '1', '4', ',', '2', 0})},
            {"manufacturer", sim::PropertyValue::data({'A', 'p', 'p', 'l', 'e', ' ', 'I', 'n', 'c', '.', 0})}}});
    enter({kKeyboardID,
           {"IOHIDDevice", "IOService", "IORegistryEntry"},
           kPlatformExpertID,
           {{"Manufacturer", "Apple Inc."},
            {"Product", "Apple Internal Keyboard / Trackpad"},
            {"Transport", "SPI"},
            {"PrimaryUsagePage", 1},
            {"PrimaryUsage", 6},
            {"VendorID", 1452},
            {"ProductID", 832},
            {"Built-In", true}}});
    enter({kKeyboardID + 1, {"IOHIDInterface", "IOService", "IORegistryEntry"}, kKeyboardID, {}});
    enter({kKeyboardID + 2, {"IOHIDEventService", "IOService", "IORegistryEntry"}, kKeyboardID + 1, {}});
}

}  // namespace

// --- Values --------------------------------------------------------------------

mac::NSNumberRef contract::numberWithBool(bool value) {
    // The shared constants, which nothing counts.
    return sim::handle<mac::NSNumberRef>(sim::sharedBoolean(value));
}

mac::NSNumberRef contract::numberWithLongLong(long long value) {
    return autoreleased<mac::NSNumberRef>(sim::Number::newInteger(value));
}

mac::NSNumberRef contract::numberWithFloat(float value) {
    // Simulated numbers hold a double: the float's value, widened exactly, is
    // what the platform's float number reads as.
    return autoreleased<mac::NSNumberRef>(sim::Number::newFloating(static_cast<double>(value)));
}

mac::NSNumberRef contract::numberWithDouble(double value) {
    return autoreleased<mac::NSNumberRef>(sim::Number::newFloating(value));
}

mac::NSObjectRef contract::dataWithBytes(const void* bytes, mac::NSUInteger length) {
    const auto* first = static_cast<const std::uint8_t*>(bytes);
    return autoreleased<mac::NSObjectRef>(new sim::Data(std::vector<std::uint8_t>(first, first + length)));
}

mac::CFIndex contract::CFGetRetainCount(mac::CFTypeRef object) { return sim::objectFrom(object)->retainCount(); }

std::u16string contract::characters(mac::NSStringRef string) {
    return string == nullptr ? std::u16string() : sim::stringFrom(string)->text();
}

// --- The registry -------------------------------------------------------------

std::uint64_t contract::platformExpertDeviceEntryID() {
    enterMachineEntries();
    return kPlatformExpertID;
}

std::vector<std::uint64_t> contract::serviceEntryIDsOfClass(const char* className) {
    enterMachineEntries();
    return sim::serviceEntryIDsOfClass(className);
}

std::uint64_t contract::registryEntryID(mac::io_registry_entry_t entry) {
    return sim::referencesHeld(entry) == 0 ? 0 : sim::entryIDOf(entry);
}

std::uint32_t contract::IOObjectGetUserRetainCount(mac::io_object_t object) {
    return static_cast<std::uint32_t>(sim::referencesHeld(object));
}

// --- User defaults --------------------------------------------------------------

mac::NSUserDefaultsRef contract::newUserDefaultsWithSuiteName(const char* suiteName) {
    return sim::newUserDefaultsWithSuiteName(suiteName);
}

void contract::setIntegerForKey(mac::NSUserDefaultsRef defaults, long long value, mac::NSStringRef key) {
    sim::setIntegerForKey(defaults, value, key);
}

void contract::setDoubleForKey(mac::NSUserDefaultsRef defaults, double value, mac::NSStringRef key) {
    sim::setDoubleForKey(defaults, value, key);
}

void contract::setObjectForKey(mac::NSUserDefaultsRef defaults, mac::NSObjectRef value, mac::NSStringRef key) {
    sim::setObjectForKey(defaults, value, key);
}

void contract::removePersistentDomainForName(const char* domainName) {
    sim::removePersistentDomainForName(domainName);
}

// --- The main run loop ----------------------------------------------------------

mac::NSRunLoopMode contract::eventTrackingRunLoopMode() { return mac::constantString("NSEventTrackingRunLoopMode"); }

void contract::runMainRunLoopInMode(mac::NSRunLoopMode mode, double seconds) {
    sim::RunLoop& loop = sim::RunLoop::main();
    const sim::Mode before = loop.currentMode();
    switch (sim::modeSetFromName(mode)) {
    case sim::ModeSet::defaultOnly:
        loop.setCurrentMode(sim::Mode::defaultMode);
        break;
    case sim::ModeSet::eventTrackingOnly:
        loop.setCurrentMode(sim::Mode::eventTracking);
        break;
    case sim::ModeSet::common:
        // The common modes are a set to register for, not a mode to run in.
        std::fprintf(stderr, "contract: a run loop cannot run in the common modes\n");
        std::abort();
    }
    loop.advance(seconds);
    loop.setCurrentMode(before);
}

// --- The window server ------------------------------------------------------------

bool contract::CGWarpMouseCursorPosition(mac::CGPoint point) {
    sim::setCursor(point.x, point.y, sim::cursorFlags());
    return true;
}

std::int64_t contract::currentProcessID() { return sim::agentProcessID(); }
