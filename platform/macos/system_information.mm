// What halvorin-report asks of the system about this Mac, each a direct use
// of the platform's own call: the process information, the running
// applications, the preferences.
#include "report/system_information.h"

#import <AppKit/AppKit.h>
#import <CoreFoundation/CoreFoundation.h>
#import <Foundation/Foundation.h>

#include <type_traits>

#include "platform/macos/object_bridge.h"

using macos::autoreleased;
using macos::object;
using macos::unretained;

static_assert(std::is_same_v<mac::NSInteger, ::NSInteger>);
static_assert(mac::NSBundleExecutableArchitectureX86_64 == ::NSBundleExecutableArchitectureX86_64);
static_assert(mac::NSBundleExecutableArchitectureARM64 == ::NSBundleExecutableArchitectureARM64);

mac::NSProcessInfoRef mac::processInfo() {
    // The process's one instance, which lives as long as the process.
    return unretained<mac::NSProcessInfoRef>([NSProcessInfo processInfo]);
}

mac::NSStringRef mac::operatingSystemVersionString(mac::NSProcessInfoRef info) {
    return autoreleased<mac::NSStringRef>([object<NSProcessInfo>(info) operatingSystemVersionString]);
}

mac::NSRunningApplicationRef mac::currentApplication() {
    return autoreleased<mac::NSRunningApplicationRef>([NSRunningApplication currentApplication]);
}

mac::NSInteger mac::executableArchitecture(mac::NSRunningApplicationRef application) {
    return [object<NSRunningApplication>(application) executableArchitecture];
}

mac::NSArrayRef mac::runningApplicationsWithBundleIdentifier(mac::NSStringRef bundleIdentifier) {
    return autoreleased<mac::NSArrayRef>(
        [NSRunningApplication runningApplicationsWithBundleIdentifier:object<NSString>(bundleIdentifier)]);
}

mac::NSUInteger mac::count(mac::NSArrayRef array) {
    return [object<NSArray>(array) count];
}

mac::CFTypeRef mac::CFPreferencesCopyAppValue(mac::CFStringRef key, mac::CFStringRef applicationID) {
    // A new reference, the caller's (Copy rule), or null.
    return ::CFPreferencesCopyAppValue(reinterpret_cast<::CFStringRef>(key),
                                       reinterpret_cast<::CFStringRef>(applicationID));
}
