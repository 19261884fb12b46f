// What the platform contract suite needs of a platform beyond the core's
// seam: values to build, entries every machine's registry has, a defaults
// domain of the suite's own, the main run loop run in a chosen mode, the
// cursor placed. The core never calls any of this.
//
// Implemented twice, like the seam: tests/platform/sim/ over the simulated
// platform, tests/platform/macos/ over the real frameworks. Names and
// ownership follow the platform's, as in the seam's headers; results that
// are neither Create, Copy nor New are autoreleased.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "agent/appkit_services.h"
#include "device/foundation_values.h"
#include "device/io_kit.h"
#include "engine/quartz_event_services.h"
#include "platform/core_foundation.h"

namespace contract {

// --- Values --------------------------------------------------------------------

// Numbers as Foundation makes them. A boolean is one of the platform's two
// shared constants (kCFBooleanTrue, kCFBooleanFalse); a float keeps single
// precision.
mac::NSNumberRef numberWithBool(bool value);
mac::NSNumberRef numberWithLongLong(long long value);
mac::NSNumberRef numberWithFloat(float value);
mac::NSNumberRef numberWithDouble(double value);
// Bytes: a value that is neither a string nor a number.
mac::NSObjectRef dataWithBytes(const void* bytes, mac::NSUInteger length);
// How many references to the object exist.
mac::CFIndex CFGetRetainCount(mac::CFTypeRef object);
// The string's UTF-16 code units, to compare a result exactly; empty for
// null.
std::u16string characters(mac::NSStringRef string);

// --- The registry -------------------------------------------------------------

// The registry entry ID of the platform expert device: the service at the
// top of the IOService plane, just below the registry's root, which every
// Mac has. The simulated machine is given one (and a root above it, and a
// built-in keyboard below it, as a laptop has) the first time it is asked
// for. 0 if there is none.
std::uint64_t platformExpertDeviceEntryID();
// The registry entry IDs of the registered services of that class or of a
// class derived from it, in ascending order (IOServiceGetMatchingServices
// with IOServiceMatching).
std::vector<std::uint64_t> serviceEntryIDsOfClass(const char* className);
// The entry's registry entry ID (IORegistryEntryGetRegistryEntryID); 0 when
// it cannot be had.
std::uint64_t registryEntryID(mac::io_registry_entry_t entry);
// The references this process holds to the entry behind the handle.
std::uint32_t IOObjectGetUserRetainCount(mac::io_object_t object);

// --- User defaults --------------------------------------------------------------

// Defaults over the domain of that name, owned by the caller (CFRelease
// them), or null when the platform refuses the name.
mac::NSUserDefaultsRef newUserDefaultsWithSuiteName(const char* suiteName);
void setIntegerForKey(mac::NSUserDefaultsRef defaults, long long value, mac::NSStringRef key);
void setDoubleForKey(mac::NSUserDefaultsRef defaults, double value, mac::NSStringRef key);
// A string or a number as the key's value.
void setObjectForKey(mac::NSUserDefaultsRef defaults, mac::NSObjectRef value, mac::NSStringRef key);
// Removes every value of the domain of that name, for good.
void removePersistentDomainForName(const char* domainName);

// --- The main run loop ----------------------------------------------------------

// AppKit's run-loop mode while a menu (or any mouse-tracking loop) runs.
mac::NSRunLoopMode eventTrackingRunLoopMode();
// Runs the main run loop, on the main thread, in that one mode for that long,
// serving what is registered for it. On the simulated machine the time is
// virtual and passes at once.
void runMainRunLoopInMode(mac::NSRunLoopMode mode, double seconds);

// --- The window server ------------------------------------------------------------

// Moves the cursor there without making an event; false when the system
// refuses (no display to move it on).
bool CGWarpMouseCursorPosition(mac::CGPoint point);
// This process's ID, as the system writes it into the events it makes.
std::int64_t currentProcessID();

}  // namespace contract
