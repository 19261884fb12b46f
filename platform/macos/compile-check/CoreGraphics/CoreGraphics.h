// Stand-in for <CoreGraphics/CoreGraphics.h>: Quartz Event Services as the
// platform layer uses them. Written from Apple's public documentation; see
// ../README.md.
#pragma once

#include <stdint.h>

#include <CoreFoundation/CoreFoundation.h>
#include <CoreGraphics/CGGeometry.h>

extern "C" {

typedef struct HALVORIN_CF_BRIDGED(id) __CGEvent* CGEventRef;
typedef struct HALVORIN_CF_BRIDGED(id) __CGEventSource* CGEventSourceRef;
typedef struct __CGEventTapProxy* CGEventTapProxy;

typedef uint64_t CGEventMask;
// An option set: in C++ the integer type itself.
typedef uint64_t CGEventFlags;

enum CGEventType : uint32_t {
    kCGEventRightMouseDown = 3,
    kCGEventRightMouseUp = 4,
    kCGEventRightMouseDragged = 7,
    kCGEventOtherMouseDown = 25,
    kCGEventOtherMouseUp = 26,
    kCGEventOtherMouseDragged = 27,
    kCGEventTapDisabledByTimeout = 0xFFFFFFFE,
    kCGEventTapDisabledByUserInput = 0xFFFFFFFF,
};
enum CGEventField : uint32_t {
    kCGMouseEventButtonNumber = 3,
    kCGEventSourceUnixProcessID = 41,
};
enum CGEventTapLocation : uint32_t {
    kCGHIDEventTap = 0,
    kCGSessionEventTap = 1,
};
enum CGEventTapPlacement : uint32_t {
    kCGHeadInsertEventTap = 0,
};
enum CGEventTapOptions : uint32_t {
    kCGEventTapOptionDefault = 0,
};
enum CGMouseButton : uint32_t {
    kCGMouseButtonCenter = 2,
};

#define CGEventMaskBit(eventType) ((CGEventMask)1 << (eventType))

typedef CGEventRef (*CGEventTapCallBack)(CGEventTapProxy proxy, CGEventType type, CGEventRef event,
                                         void* userInfo);

CFMachPortRef CGEventTapCreate(CGEventTapLocation tap, CGEventTapPlacement place, CGEventTapOptions options,
                               CGEventMask eventsOfInterest, CGEventTapCallBack callback, void* userInfo);
void CGEventTapEnable(CFMachPortRef tap, bool enable);
bool CGEventTapIsEnabled(CFMachPortRef tap);

CGEventType CGEventGetType(CGEventRef event);
void CGEventSetType(CGEventRef event, CGEventType type);
int64_t CGEventGetIntegerValueField(CGEventRef event, CGEventField field);
void CGEventSetIntegerValueField(CGEventRef event, CGEventField field, int64_t value);

CGEventRef CGEventCreate(CGEventSourceRef source);
CGPoint CGEventGetLocation(CGEventRef event);
CGEventFlags CGEventGetFlags(CGEventRef event);
void CGEventSetFlags(CGEventRef event, CGEventFlags flags);
CGEventRef CGEventCreateMouseEvent(CGEventSourceRef source, CGEventType mouseType, CGPoint mouseCursorPosition,
                                   CGMouseButton mouseButton);
void CGEventPost(CGEventTapLocation tap, CGEventRef event);

}  // extern "C"
