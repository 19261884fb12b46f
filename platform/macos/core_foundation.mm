// The object model over the real runtime: Core Foundation's reference
// counting, the Objective-C runtime's autorelease pools and strings that live
// as long as the process.
#include "platform/core_foundation.h"

#import <CoreFoundation/CoreFoundation.h>

#include <mutex>
#include <string>
#include <unordered_map>

// The runtime's own pool entry points: what @autoreleasepool compiles to.
// They are exported by libobjc but declared in no public header, and a pool
// that spans a C++ scope (mac::AutoreleasePool) cannot be written with
// @autoreleasepool.
extern "C" void* objc_autoreleasePoolPush(void);
extern "C" void objc_autoreleasePoolPop(void* context);

mac::CFTypeRef mac::CFRetain(mac::CFTypeRef object) {
    // Any Objective-C object may be counted through Core Foundation.
    return ::CFRetain(object);
}

void mac::CFRelease(mac::CFTypeRef object) {
    ::CFRelease(object);
}

void* mac::objc_autoreleasePoolPush() {
    return ::objc_autoreleasePoolPush();
}

void mac::objc_autoreleasePoolPop(void* pool) {
    ::objc_autoreleasePoolPop(pool);
}

mac::NSStringRef mac::constantString(const char* utf8) {
    // Created once per text and never released, like a literal compiled into
    // the program; the same text always yields the same string. Callers keep
    // the result, so this runs at most a few dozen times per process. The
    // lock is for the rare caller off the main thread (a drawing handler).
    static std::mutex lock;
    static auto* const strings = new std::unordered_map<std::string, ::CFStringRef>();

    const std::lock_guard<std::mutex> guard(lock);
    const auto found = strings->find(utf8);
    if (found != strings->end()) {
        return reinterpret_cast<mac::NSStringRef>(found->second);
    }
    const ::CFStringRef string = ::CFStringCreateWithCString(::kCFAllocatorDefault, utf8, ::kCFStringEncodingUTF8);
    if (string == nullptr) {
        // Not UTF-8: nothing to keep.
        return nullptr;
    }
    strings->emplace(utf8, string);
    return reinterpret_cast<mac::NSStringRef>(string);
}
