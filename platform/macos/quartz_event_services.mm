// Quartz Event Services and the Core Foundation run loop over the real
// frameworks: a direct use of each call. The seam's types have the
// platform's layout (32-bit event types and fields, 64-bit masks, flags and
// values, a point of two doubles) but are distinct C++ types, so each value
// is cast on the way through.
//
// This file is on the event-tap path: nothing a callback or an event call
// runs allocates, locks or does I/O (a tap's creation and invalidation do).
#include "engine/quartz_event_services.h"

// After the seam header: Quartz defines CGEventMaskBit as a macro, which must
// not reach the seam's function of that name.
#import <CoreFoundation/CoreFoundation.h>
#import <CoreGraphics/CoreGraphics.h>

#include <memory>
#include <mutex>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace {

static_assert(sizeof(mac::CGPoint) == sizeof(::CGPoint));
static_assert(std::is_same_v<mac::CGEventFlags, ::CGEventFlags>);
static_assert(std::is_same_v<mac::CGEventMask, ::CGEventMask>);
static_assert(std::is_same_v<std::underlying_type_t<::CGEventType>, mac::CGEventType>);
static_assert(std::is_same_v<std::underlying_type_t<::CGEventField>, mac::CGEventField>);
static_assert(std::is_same_v<std::underlying_type_t<::CGEventTapLocation>, mac::CGEventTapLocation>);
static_assert(std::is_same_v<std::underlying_type_t<::CGEventTapPlacement>, mac::CGEventTapPlacement>);
static_assert(std::is_same_v<std::underlying_type_t<::CGEventTapOptions>, mac::CGEventTapOptions>);
static_assert(std::is_same_v<std::underlying_type_t<::CGMouseButton>, mac::CGMouseButton>);
static_assert(std::is_same_v<std::underlying_type_t<::CFRunLoopRunResult>, mac::CFRunLoopRunResult>);

// Every number the seam declares is the SDK's own. The seam's CGEventMaskBit
// is written in parentheses so that the SDK's macro of that name, which
// takes an argument list, does not expand over it.
static_assert(mac::kCGHIDEventTap == ::kCGHIDEventTap);
static_assert(mac::kCGSessionEventTap == ::kCGSessionEventTap);
static_assert(mac::kCGHeadInsertEventTap == ::kCGHeadInsertEventTap);
static_assert(mac::kCGEventTapOptionDefault == ::kCGEventTapOptionDefault);
static_assert(mac::kCGEventTapOptionListenOnly == ::kCGEventTapOptionListenOnly);
static_assert(mac::kCGEventRightMouseDown == ::kCGEventRightMouseDown);
static_assert(mac::kCGEventRightMouseUp == ::kCGEventRightMouseUp);
static_assert(mac::kCGEventRightMouseDragged == ::kCGEventRightMouseDragged);
static_assert(mac::kCGEventOtherMouseDown == ::kCGEventOtherMouseDown);
static_assert(mac::kCGEventOtherMouseUp == ::kCGEventOtherMouseUp);
static_assert(mac::kCGEventOtherMouseDragged == ::kCGEventOtherMouseDragged);
static_assert(mac::kCGEventTapDisabledByTimeout == ::kCGEventTapDisabledByTimeout);
static_assert(mac::kCGEventTapDisabledByUserInput == ::kCGEventTapDisabledByUserInput);
static_assert(mac::kCGMouseEventButtonNumber == ::kCGMouseEventButtonNumber);
static_assert(mac::kCGEventSourceUnixProcessID == ::kCGEventSourceUnixProcessID);
// mac::kEventFieldSenderID (87) has no counterpart: the SDK names no field
// 87 (engine/quartz_event_services.h says where the number comes from).
static_assert(mac::kCGMouseButtonCenter == ::kCGMouseButtonCenter);
static_assert((mac::CGEventMaskBit)(mac::kCGEventRightMouseDown) == CGEventMaskBit(::kCGEventRightMouseDown));
static_assert((mac::CGEventMaskBit)(mac::kCGEventRightMouseUp) == CGEventMaskBit(::kCGEventRightMouseUp));
static_assert((mac::CGEventMaskBit)(mac::kCGEventRightMouseDragged) == CGEventMaskBit(::kCGEventRightMouseDragged));
static_assert(mac::kCFRunLoopRunFinished == ::kCFRunLoopRunFinished);
static_assert(mac::kCFRunLoopRunStopped == ::kCFRunLoopRunStopped);
static_assert(mac::kCFRunLoopRunTimedOut == ::kCFRunLoopRunTimedOut);
static_assert(mac::kCFRunLoopRunHandledSource == ::kCFRunLoopRunHandledSource);

::CGEventRef real(mac::CGEventRef event) { return reinterpret_cast<::CGEventRef>(event); }
::CFMachPortRef real(mac::CFMachPortRef port) { return reinterpret_cast<::CFMachPortRef>(port); }
::CGEventSourceRef real(mac::CGEventSourceRef source) { return reinterpret_cast<::CGEventSourceRef>(source); }

// What a tap's callback is, as the core gave it: the window server calls a
// function of exactly the platform's callback type, and the core's has the
// seam's parameter types, so calling it through a cast pointer would be
// undefined. Each tap has its own record, made with it and handed to the
// window server as the tap's user info, so the event path reads the core's
// callback and user info from it with no lookup, no lock and no allocation.
struct TapRecord {
    mac::CGEventTapCallBack callback;
    void* userInfo;
};

// The records of the valid taps, by port, so that invalidating a port lets go
// of its record. Only creation and invalidation take the lock; a callback
// never does.
struct TapRecords {
    std::mutex lock;
    std::unordered_map<::CFMachPortRef, std::unique_ptr<TapRecord>> byPort;
};
TapRecords& tapRecords() {
    // Never destroyed: a tap may be given up during static destruction at
    // exit.
    static auto* const records = new TapRecords();
    return *records;
}

// The trampoline every tap calls: the platform's signature, forwarding each
// argument unchanged to the tap's own callback with its own user info. It
// runs on the thread whose run loop holds the tap's source. The record is
// read before the call: the callback may invalidate its own tap, which
// frees it.
::CGEventRef forwardTapEvent(::CGEventTapProxy proxy, ::CGEventType type, ::CGEventRef event, void* record) {
    const TapRecord tap = *static_cast<const TapRecord*>(record);
    const mac::CGEventRef result =
        tap.callback(reinterpret_cast<mac::CGEventTapProxy>(proxy), static_cast<mac::CGEventType>(type),
                     reinterpret_cast<mac::CGEventRef>(event), tap.userInfo);
    return real(result);
}

}  // namespace

mac::CFMachPortRef mac::CGEventTapCreate(mac::CGEventTapLocation location, mac::CGEventTapPlacement placement,
                                         mac::CGEventTapOptions options, mac::CGEventMask eventsOfInterest,
                                         mac::CGEventTapCallBack callback, void* userInfo) {
    // The SDK declares the callback non-null; a tap without one could only
    // hold events up, so there is none, as on the simulated platform.
    if (callback == nullptr) {
        return nullptr;
    }
    auto record = std::make_unique<TapRecord>(TapRecord{callback, userInfo});
    // A new tap, owned by the caller (Create rule), or null; a refused tap
    // takes its record with it.
    const ::CFMachPortRef tap = ::CGEventTapCreate(
        static_cast<::CGEventTapLocation>(location), static_cast<::CGEventTapPlacement>(placement),
        static_cast<::CGEventTapOptions>(options), eventsOfInterest, forwardTapEvent, record.get());
    if (tap != nullptr) {
        TapRecords& records = tapRecords();
        const std::lock_guard<std::mutex> guard(records.lock);
        records.byPort[tap] = std::move(record);
    }
    return reinterpret_cast<mac::CFMachPortRef>(tap);
}

void mac::CGEventTapEnable(mac::CFMachPortRef tap, bool enable) {
    ::CGEventTapEnable(real(tap), enable);
}

bool mac::CGEventTapIsEnabled(mac::CFMachPortRef tap) {
    return ::CGEventTapIsEnabled(real(tap));
}

mac::CFRunLoopSourceRef mac::CFMachPortCreateRunLoopSource(mac::CFAllocatorRef allocator, mac::CFMachPortRef port,
                                                           mac::CFIndex order) {
    // A new source, owned by the caller (Create rule).
    return reinterpret_cast<mac::CFRunLoopSourceRef>(
        ::CFMachPortCreateRunLoopSource(reinterpret_cast<::CFAllocatorRef>(allocator), real(port), order));
}

mac::CFRunLoopRef mac::CFRunLoopGetMain() {
    return reinterpret_cast<mac::CFRunLoopRef>(::CFRunLoopGetMain());
}

// The platform's constant, itself: a run loop compares modes by identity and
// by value, and this is both.
const mac::CFRunLoopMode mac::kCFRunLoopCommonModes = reinterpret_cast<mac::CFRunLoopMode>(::kCFRunLoopCommonModes);
const mac::CFRunLoopMode mac::kCFRunLoopDefaultMode = reinterpret_cast<mac::CFRunLoopMode>(::kCFRunLoopDefaultMode);

void mac::CFRunLoopAddSource(mac::CFRunLoopRef runLoop, mac::CFRunLoopSourceRef source, mac::CFRunLoopMode mode) {
    ::CFRunLoopAddSource(reinterpret_cast<::CFRunLoopRef>(runLoop), reinterpret_cast<::CFRunLoopSourceRef>(source),
                         reinterpret_cast<::CFRunLoopMode>(mode));
}

void mac::CFMachPortInvalidate(mac::CFMachPortRef port) {
    ::CFMachPortInvalidate(real(port));
    // No callback comes after invalidation, so a tap's record goes with it.
    // A tap released without it stays valid, held by the port table, and
    // keeps its record as long as it can call back.
    TapRecords& records = tapRecords();
    const std::lock_guard<std::mutex> guard(records.lock);
    records.byPort.erase(real(port));
}

mac::CFRunLoopRunResult mac::CFRunLoopRunInMode(mac::CFRunLoopMode mode, mac::CFTimeInterval seconds,
                                                bool returnAfterSourceHandled) {
    return ::CFRunLoopRunInMode(reinterpret_cast<::CFRunLoopMode>(mode), seconds, returnAfterSourceHandled);
}

mac::CGEventType mac::CGEventGetType(mac::CGEventRef event) {
    return static_cast<mac::CGEventType>(::CGEventGetType(real(event)));
}

void mac::CGEventSetType(mac::CGEventRef event, mac::CGEventType type) {
    ::CGEventSetType(real(event), static_cast<::CGEventType>(type));
}

std::int64_t mac::CGEventGetIntegerValueField(mac::CGEventRef event, mac::CGEventField field) {
    // Fields the SDK does not name (87, the sender ID) pass the same way: the
    // enumeration is over uint32_t, so every field number is a valid value.
    return ::CGEventGetIntegerValueField(real(event), static_cast<::CGEventField>(field));
}

void mac::CGEventSetIntegerValueField(mac::CGEventRef event, mac::CGEventField field, std::int64_t value) {
    ::CGEventSetIntegerValueField(real(event), static_cast<::CGEventField>(field), value);
}

mac::CGEventRef mac::CGEventCreate(mac::CGEventSourceRef source) {
    // A new event, owned by the caller (Create rule), or null.
    return reinterpret_cast<mac::CGEventRef>(::CGEventCreate(real(source)));
}

mac::CGPoint mac::CGEventGetLocation(mac::CGEventRef event) {
    const ::CGPoint location = ::CGEventGetLocation(real(event));
    return mac::CGPoint{location.x, location.y};
}

mac::CGEventFlags mac::CGEventGetFlags(mac::CGEventRef event) {
    return ::CGEventGetFlags(real(event));
}

void mac::CGEventSetFlags(mac::CGEventRef event, mac::CGEventFlags flags) {
    ::CGEventSetFlags(real(event), flags);
}

mac::CGEventRef mac::CGEventCreateMouseEvent(mac::CGEventSourceRef source, mac::CGEventType mouseType,
                                             mac::CGPoint mouseCursorPosition, mac::CGMouseButton mouseButton) {
    // A new event, owned by the caller (Create rule), or null.
    return reinterpret_cast<mac::CGEventRef>(::CGEventCreateMouseEvent(
        real(source), static_cast<::CGEventType>(mouseType), ::CGPoint{mouseCursorPosition.x, mouseCursorPosition.y},
        static_cast<::CGMouseButton>(mouseButton)));
}

void mac::CGEventPost(mac::CGEventTapLocation tap, mac::CGEventRef event) {
    ::CGEventPost(static_cast<::CGEventTapLocation>(tap), real(event));
}
