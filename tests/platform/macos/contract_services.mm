// The contract suite's services over the real frameworks: each one a direct
// use of the platform's own call.
#include "tests/platform/contract/contract_services.h"

// After the seam's headers (through the one above): the frameworks define
// KERN_SUCCESS, IO_OBJECT_NULL and CGEventMaskBit as macros, which must not
// reach the seam's names.
#import <AppKit/AppKit.h>
#import <CoreFoundation/CoreFoundation.h>
#import <CoreGraphics/CoreGraphics.h>
#import <Foundation/Foundation.h>
#import <IOKit/IOKitLib.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/macos/object_bridge.h"

using macos::autoreleased;
using macos::object;
using macos::retained;

// --- Values --------------------------------------------------------------------

mac::NSNumberRef contract::numberWithBool(bool value) {
    // Foundation answers with kCFBooleanTrue or kCFBooleanFalse themselves.
    return autoreleased<mac::NSNumberRef>([NSNumber numberWithBool:value]);
}

mac::NSNumberRef contract::numberWithLongLong(long long value) {
    return autoreleased<mac::NSNumberRef>([NSNumber numberWithLongLong:value]);
}

mac::NSNumberRef contract::numberWithFloat(float value) {
    return autoreleased<mac::NSNumberRef>([NSNumber numberWithFloat:value]);
}

mac::NSNumberRef contract::numberWithDouble(double value) {
    return autoreleased<mac::NSNumberRef>([NSNumber numberWithDouble:value]);
}

mac::NSObjectRef contract::dataWithBytes(const void* bytes, mac::NSUInteger length) {
    return autoreleased<mac::NSObjectRef>([NSData dataWithBytes:bytes length:length]);
}

mac::CFIndex contract::CFGetRetainCount(mac::CFTypeRef object) { return ::CFGetRetainCount(object); }

std::u16string contract::characters(mac::NSStringRef string) {
    NSString* const text = object<NSString>(string);
    std::u16string units(text.length, u'\0');
    static_assert(sizeof(unichar) == sizeof(char16_t));
    [text getCharacters:reinterpret_cast<unichar*>(units.data()) range:NSMakeRange(0, units.size())];
    return units;
}

// --- The registry -------------------------------------------------------------

std::uint64_t contract::platformExpertDeviceEntryID() {
    // The matching dictionary is consumed by the lookup.
    const io_service_t expert =
        ::IOServiceGetMatchingService(kIOMainPortDefault, ::IOServiceMatching("IOPlatformExpertDevice"));
    if (expert == 0) {
        return 0;
    }
    const std::uint64_t id = contract::registryEntryID(expert);
    ::IOObjectRelease(expert);
    return id;
}

std::vector<std::uint64_t> contract::serviceEntryIDsOfClass(const char* className) {
    std::vector<std::uint64_t> ids;
    io_iterator_t services = 0;
    if (::IOServiceGetMatchingServices(kIOMainPortDefault, ::IOServiceMatching(className), &services) != 0 ||
        services == 0) {
        return ids;
    }
    while (const io_object_t service = ::IOIteratorNext(services)) {
        if (const std::uint64_t id = contract::registryEntryID(service); id != 0) {
            ids.push_back(id);
        }
        ::IOObjectRelease(service);
    }
    ::IOObjectRelease(services);
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::uint64_t contract::registryEntryID(mac::io_registry_entry_t entry) {
    std::uint64_t id = 0;
    return ::IORegistryEntryGetRegistryEntryID(entry, &id) == 0 ? id : 0;
}

std::uint32_t contract::IOObjectGetUserRetainCount(mac::io_object_t object) {
    return ::IOObjectGetUserRetainCount(object);
}

// --- User defaults --------------------------------------------------------------

mac::NSUserDefaultsRef contract::newUserDefaultsWithSuiteName(const char* suiteName) {
    // New: the caller owns it. Foundation refuses the application's own
    // bundle identifier and the global domain (nil).
    return retained<mac::NSUserDefaultsRef>([[NSUserDefaults alloc] initWithSuiteName:@(suiteName)]);
}

void contract::setIntegerForKey(mac::NSUserDefaultsRef defaults, long long value, mac::NSStringRef key) {
    [object<NSUserDefaults>(defaults) setInteger:static_cast<NSInteger>(value) forKey:object<NSString>(key)];
}

void contract::setDoubleForKey(mac::NSUserDefaultsRef defaults, double value, mac::NSStringRef key) {
    [object<NSUserDefaults>(defaults) setDouble:value forKey:object<NSString>(key)];
}

void contract::setObjectForKey(mac::NSUserDefaultsRef defaults, mac::NSObjectRef value, mac::NSStringRef key) {
    [object<NSUserDefaults>(defaults) setObject:object<NSObject>(value) forKey:object<NSString>(key)];
}

void contract::removePersistentDomainForName(const char* domainName) {
    [[NSUserDefaults standardUserDefaults] removePersistentDomainForName:@(domainName)];
}

// --- The main run loop ----------------------------------------------------------

mac::NSRunLoopMode contract::eventTrackingRunLoopMode() {
    // AppKit's constant, which lives as long as the process.
    return static_cast<mac::NSRunLoopMode>((__bridge const void*)NSEventTrackingRunLoopMode);
}

void contract::runMainRunLoopInMode(mac::NSRunLoopMode mode, double seconds) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                     std::chrono::duration<double>(seconds));
    const ::CFRunLoopMode name = reinterpret_cast<::CFRunLoopMode>(mode);
    for (;;) {
        const double left = std::chrono::duration<double>(end - Clock::now()).count();
        if (left <= 0.0) {
            return;
        }
        if (::CFRunLoopRunInMode(name, left, false) == kCFRunLoopRunFinished) {
            // Nothing is registered for that mode, so the run loop returned
            // at once; the time passes all the same.
            std::this_thread::sleep_for(std::chrono::duration<double>(left));
            return;
        }
    }
}

// --- The window server ------------------------------------------------------------

bool contract::CGWarpMouseCursorPosition(mac::CGPoint point) {
    return ::CGWarpMouseCursorPosition(::CGPoint{point.x, point.y}) == kCGErrorSuccess;
}

std::int64_t contract::currentProcessID() { return ::getpid(); }
