// How the seam's handles and the Objective-C objects behind them are
// converted under ARC.
//
// A handle is the object's own address (an NSString is a CFString, an NSMenu
// is what CFRetain counts), so every conversion is a cast. What differs is
// who holds a reference afterwards, and that must match the seam's rule:
// only Create/Copy/New results are owned by the caller; everything else is
// borrowed or autoreleased.
#pragma once

#import <CoreFoundation/CoreFoundation.h>
#import <Foundation/Foundation.h>

namespace macos {

// The object a handle names. No reference changes hands: ARC takes its own
// for as long as this frame uses the object, and gives it back after.
template <class Interface>
inline Interface* object(const void* handle) {
    return (__bridge Interface*)handle;
}

// A handle to an object that something longer-lived keeps: a singleton, or a
// part of its receiver (a status item's button, a menu's row). Nothing needs
// to be added for it to outlive the caller's use.
template <class Handle>
inline Handle unretained(id object) {
    return static_cast<Handle>((__bridge void*)object);
}

// A handle to an object the seam promises as autoreleased. Under ARC a result
// that came back through the return-value handshake is held only by this
// frame and would be freed when it returns; handing one reference to the
// innermost autorelease pool makes it live until that pool is drained, as the
// caller was promised.
template <class Handle>
inline Handle autoreleased(id object) {
    if (object == nil) {
        return nullptr;
    }
    return static_cast<Handle>(const_cast<void*>(CFAutorelease(CFBridgingRetain(object))));
}

// A handle the caller owns (Create/New): one reference leaves ARC's care with
// it, to be given up with CFRelease.
template <class Handle>
inline Handle retained(id object) {
    return static_cast<Handle>(const_cast<void*>(CFBridgingRetain(object)));
}

}  // namespace macos
