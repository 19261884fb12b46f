#include "bench/floor_reference.h"

namespace bench {

// Kept out of line, so that each is one call like the callback and the
// instruction count can collect inside it alone.
[[gnu::noinline]] void floorThroughQuartz(mac::CGEventRef event) {
    if (mac::CGEventGetType(event) == mac::kCGEventRightMouseDragged &&
        mac::CGEventGetIntegerValueField(event, mac::kCGMouseEventButtonNumber) == 1) {
        mac::CGEventSetType(event, mac::kCGEventOtherMouseDragged);
        mac::CGEventSetIntegerValueField(event, mac::kCGMouseEventButtonNumber, mac::kCGMouseButtonCenter);
    }
}

[[gnu::noinline]] void floorOnPlainStruct(PlainEvent* event) {
    if (event->type == mac::kCGEventRightMouseDragged && event->button == 1) {
        event->type = mac::kCGEventOtherMouseDragged;
        event->button = mac::kCGMouseButtonCenter;
    }
    // Keeps the compiler from folding the call away.
    asm volatile("" : : "r"(event) : "memory");
}

}  // namespace bench
