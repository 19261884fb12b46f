#include "engine/event_tap.h"

#include "engine/process_state.h"
#include "engine/remap_filter.h"

namespace halvorin {

namespace {
constexpr mac::CGEventMask kRightButtonEvents = mac::CGEventMaskBit(mac::kCGEventRightMouseDown) |
                                                mac::CGEventMaskBit(mac::kCGEventRightMouseUp) |
                                                mac::CGEventMaskBit(mac::kCGEventRightMouseDragged);
static_assert(kRightButtonEvents == 152);
// The agent's own synthetic release (other mouse up) must never come back to
// its own tap.
static_assert((kRightButtonEvents & mac::CGEventMaskBit(mac::kCGEventOtherMouseUp)) == 0);
}  // namespace

void installEventTap() {
    // At the HID level and ahead of every other tap, so that the conversion
    // happens before anything else sees the event.
    eventTap = mac::CGEventTapCreate(mac::kCGHIDEventTap, mac::kCGHeadInsertEventTap,
                                     mac::kCGEventTapOptionDefault, kRightButtonEvents,
                                     remapTapCallback, nullptr);
    if (eventTap == nullptr) {
        return;
    }
    mac::CFRunLoopSourceRef source = mac::CFMachPortCreateRunLoopSource(mac::kCFAllocatorDefault, eventTap, 0);
    if (source == nullptr) {
        // A tap that is not attached would look installed but never deliver;
        // give it up so that the next reconciliation starts again.
        mac::CFMachPortInvalidate(eventTap);
        mac::CFRelease(eventTap);
        eventTap = nullptr;
        return;
    }
    // The common modes, so that remapping goes on while the status menu is open.
    mac::CFRunLoopAddSource(mac::CFRunLoopGetMain(), source, mac::kCFRunLoopCommonModes);
    // The run loop keeps the source.
    mac::CFRelease(source);

    if (mac::os_log_info_enabled(mappingLog)) {
        mac::os_log_info(mappingLog, "CadMouse remapping active");
    }
}

bool isEventTapActive() { return eventTap != nullptr && mac::CGEventTapIsEnabled(eventTap); }

void removeEventTap() {
    if (eventTap == nullptr) {
        return;
    }
    mac::CFMachPortInvalidate(eventTap);
    mac::CFRelease(eventTap);
    eventTap = nullptr;
}

}  // namespace halvorin
