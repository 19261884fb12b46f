// The platform's object model, as every service of it shares it: reference
// counting, autorelease pools and immortal constant strings.
//
// The core (engine/, device/, agent/) sees the operating system only through
// headers like this one, in namespace `mac`. Each header is implemented twice,
// once by platform/sim/ and once by platform/macos/; the build links exactly
// one of the two, so no call through this seam is virtual.
//
// Ownership follows the platform's naming rule: an operation whose name holds
// Create, Copy, New or alloc returns a reference the caller owns and must give
// up with CFRelease; every other operation returns a borrowed or autoreleased
// object that lives at least until the innermost autorelease pool is drained.
#pragma once

#include <cstdint>
#include <utility>

namespace mac {

using CFTypeRef = const void*;
// Any object, as a delegate method's sender or a property value.
using NSObjectRef = CFTypeRef;
using CFIndex = long;
using NSUInteger = unsigned long;

struct CFAllocatorObject;
using CFAllocatorRef = const CFAllocatorObject*;
// The default allocator is the null allocator, as on the real platform.
inline constexpr CFAllocatorRef kCFAllocatorDefault = nullptr;

// Every string of the platform, NSString and CFString alike (they are the
// same objects on the real platform).
struct NSStringObject;
using NSStringRef = const NSStringObject*;
using CFStringRef = NSStringRef;

struct CFDictionaryObject;
using CFDictionaryRef = const CFDictionaryObject*;
using CFMutableDictionaryRef = CFDictionaryObject*;

CFTypeRef CFRetain(CFTypeRef object);
void CFRelease(CFTypeRef object);

// A string that lives as long as the process, like a literal compiled into
// the program: never retained, released or counted. Callers keep the result
// (typically in a function-local static) rather than asking again on a hot
// path. `utf8` must be valid UTF-8.
NSStringRef constantString(const char* utf8);

// The platform's scope for temporary objects.
void* objc_autoreleasePoolPush();
void objc_autoreleasePoolPop(void* pool);

// Opens a pool for the life of a C++ scope; drains it on every return path.
class AutoreleasePool {
public:
    AutoreleasePool() : token_(objc_autoreleasePoolPush()) {}
    ~AutoreleasePool() { objc_autoreleasePoolPop(token_); }
    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;

private:
    void* token_;
};

// A strong reference, for objects the agent keeps (its properties, the icon
// cache, a drawing handler's images). Copy retains, destruction releases.
template <class T>
class Strong {
public:
    Strong() = default;
    // Takes a new reference of its own to a borrowed or autoreleased object.
    static Strong retain(T object) {
        if (object != nullptr) {
            CFRetain(object);
        }
        return Strong(object);
    }
    // Adopts a reference the caller already owns (the result of Create/New).
    static Strong adopt(T object) { return Strong(object); }

    Strong(const Strong& other) : object_(other.object_) {
        if (object_ != nullptr) {
            CFRetain(object_);
        }
    }
    Strong(Strong&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    Strong& operator=(Strong other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~Strong() { reset(); }

    void reset() {
        if (object_ != nullptr) {
            CFRelease(std::exchange(object_, nullptr));
        }
    }
    T get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    explicit Strong(T object) : object_(object) {}
    T object_ = nullptr;
};

}  // namespace mac
