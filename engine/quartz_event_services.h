// Quartz event services and the Core Foundation run-loop pieces that deliver
// an event tap's callbacks: the engine's only access to mouse input.
//
// Names, numbers and meanings are the platform's. Implemented by
// platform/sim/ (the simulated window server) and platform/macos/ (a thin
// adapter over the real frameworks).
#pragma once

#include <cstdint>

#include "platform/core_foundation.h"

namespace mac {

struct CGEventObject;
using CGEventRef = CGEventObject*;
struct CGEventSourceObject;
using CGEventSourceRef = CGEventSourceObject*;
struct CGEventTapProxyObject;
using CGEventTapProxy = CGEventTapProxyObject*;
// An event tap is a mach port on the real platform.
struct CFMachPortObject;
using CFMachPortRef = CFMachPortObject*;
struct CFRunLoopSourceObject;
using CFRunLoopSourceRef = CFRunLoopSourceObject*;
struct CFRunLoopObject;
using CFRunLoopRef = CFRunLoopObject*;
using CFRunLoopMode = CFStringRef;

using CGEventType = std::uint32_t;
using CGEventField = std::uint32_t;
using CGEventMask = std::uint64_t;
using CGEventFlags = std::uint64_t;
using CGEventTapLocation = std::uint32_t;
using CGEventTapPlacement = std::uint32_t;
using CGEventTapOptions = std::uint32_t;
using CGMouseButton = std::uint32_t;

struct CGPoint {
    double x;
    double y;
};
inline constexpr CGPoint CGPointZero{0.0, 0.0};

// Where a tap sits and where an event is posted.
inline constexpr CGEventTapLocation kCGHIDEventTap = 0;
inline constexpr CGEventTapLocation kCGSessionEventTap = 1;
inline constexpr CGEventTapPlacement kCGHeadInsertEventTap = 0;
inline constexpr CGEventTapOptions kCGEventTapOptionDefault = 0;
// A passive tap: it sees events and cannot change or drop them.
inline constexpr CGEventTapOptions kCGEventTapOptionListenOnly = 1;

// Event types.
inline constexpr CGEventType kCGEventRightMouseDown = 3;
inline constexpr CGEventType kCGEventRightMouseUp = 4;
inline constexpr CGEventType kCGEventRightMouseDragged = 7;
inline constexpr CGEventType kCGEventOtherMouseDown = 25;
inline constexpr CGEventType kCGEventOtherMouseUp = 26;
inline constexpr CGEventType kCGEventOtherMouseDragged = 27;
// Pseudo-types that only ever reach a tap's callback.
inline constexpr CGEventType kCGEventTapDisabledByTimeout = 0xFFFFFFFEu;
inline constexpr CGEventType kCGEventTapDisabledByUserInput = 0xFFFFFFFFu;

// Integer event fields.
inline constexpr CGEventField kCGMouseEventButtonNumber = 3;
inline constexpr CGEventField kCGEventSourceUnixProcessID = 41;
// The registry entry ID of the HID service that produced the event; 0 for none.
// The SDK's CGEventField names no field 87, so this name is ours and no
// static_assert holds the number to an SDK constant; that a Mac's events
// carry their sender here is on the acceptance checklist
// (docs/macos-acceptance.md, row 2). Every other number in this header is
// held to the SDK's by platform/macos/quartz_event_services.mm.
inline constexpr CGEventField kEventFieldSenderID = 87;

inline constexpr CGMouseButton kCGMouseButtonCenter = 2;

constexpr CGEventMask CGEventMaskBit(CGEventType type) { return CGEventMask{1} << type; }

using CGEventTapCallBack = CGEventRef (*)(CGEventTapProxy proxy, CGEventType type,
                                          CGEventRef event, void* userInfo);

// The tap, enabled from its creation, or null (always for a null callback).
// Each tap calls its own callback with its own user info, whatever taps the
// process makes after it, until it is invalidated.
CFMachPortRef CGEventTapCreate(CGEventTapLocation location, CGEventTapPlacement placement,
                               CGEventTapOptions options, CGEventMask eventsOfInterest,
                               CGEventTapCallBack callback, void* userInfo);
void CGEventTapEnable(CFMachPortRef tap, bool enable);
bool CGEventTapIsEnabled(CFMachPortRef tap);

CFRunLoopSourceRef CFMachPortCreateRunLoopSource(CFAllocatorRef allocator, CFMachPortRef port,
                                                 CFIndex order);
CFRunLoopRef CFRunLoopGetMain();
// The pseudo-mode that stands for every mode of the common set.
extern const CFRunLoopMode kCFRunLoopCommonModes;
void CFRunLoopAddSource(CFRunLoopRef runLoop, CFRunLoopSourceRef source, CFRunLoopMode mode);
// No further callbacks; the port's sources leave every run loop.
void CFMachPortInvalidate(CFMachPortRef port);

extern const CFRunLoopMode kCFRunLoopDefaultMode;
using CFTimeInterval = double;
using CFRunLoopRunResult = std::int32_t;
inline constexpr CFRunLoopRunResult kCFRunLoopRunFinished = 1;
inline constexpr CFRunLoopRunResult kCFRunLoopRunStopped = 2;
inline constexpr CFRunLoopRunResult kCFRunLoopRunTimedOut = 3;
inline constexpr CFRunLoopRunResult kCFRunLoopRunHandledSource = 4;
// Runs the current thread's run loop in that mode for that long, serving
// its sources and timers; with nothing to serve it returns at once
// (kCFRunLoopRunFinished).
CFRunLoopRunResult CFRunLoopRunInMode(CFRunLoopMode mode, CFTimeInterval seconds, bool returnAfterSourceHandled);

CGEventType CGEventGetType(CGEventRef event);
void CGEventSetType(CGEventRef event, CGEventType type);
std::int64_t CGEventGetIntegerValueField(CGEventRef event, CGEventField field);
void CGEventSetIntegerValueField(CGEventRef event, CGEventField field, std::int64_t value);

// A new event holding the current cursor location and modifier flags, or null.
CGEventRef CGEventCreate(CGEventSourceRef source);
CGPoint CGEventGetLocation(CGEventRef event);
CGEventFlags CGEventGetFlags(CGEventRef event);
void CGEventSetFlags(CGEventRef event, CGEventFlags flags);
// A new mouse event, or null.
CGEventRef CGEventCreateMouseEvent(CGEventSourceRef source, CGEventType mouseType,
                                   CGPoint mouseCursorPosition, CGMouseButton mouseButton);
void CGEventPost(CGEventTapLocation tap, CGEventRef event);

}  // namespace mac
