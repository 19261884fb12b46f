#include "report/listening.h"

namespace halvorin::report {

RightButtonListener::RightButtonListener() {
    tap_ = mac::CGEventTapCreate(mac::kCGSessionEventTap, mac::kCGHeadInsertEventTap, mac::kCGEventTapOptionListenOnly,
                                 mac::CGEventMaskBit(mac::kCGEventRightMouseDown) |
                                     mac::CGEventMaskBit(mac::kCGEventOtherMouseDown),
                                 heard, this);
    if (tap_ == nullptr) {
        return;
    }
    source_ = mac::CFMachPortCreateRunLoopSource(mac::kCFAllocatorDefault, tap_, 0);
    if (source_ == nullptr) {
        mac::CFMachPortInvalidate(tap_);
        mac::CFRelease(tap_);
        tap_ = nullptr;
        return;
    }
    mac::CFRunLoopAddSource(mac::CFRunLoopGetMain(), source_, mac::kCFRunLoopDefaultMode);
}

RightButtonListener::~RightButtonListener() {
    if (tap_ != nullptr) {
        // The port's source leaves the run loop with it.
        mac::CFMachPortInvalidate(tap_);
        mac::CFRelease(source_);
        mac::CFRelease(tap_);
    }
}

mac::CGEventRef RightButtonListener::heard(mac::CGEventTapProxy /*proxy*/, mac::CGEventType type,
                                           mac::CGEventRef event, void* listener) {
    auto* self = static_cast<RightButtonListener*>(listener);
    if (type == mac::kCGEventTapDisabledByTimeout || type == mac::kCGEventTapDisabledByUserInput) {
        // A passive tap holds nothing up; it only goes on listening.
        mac::CGEventTapEnable(self->tap_, true);
    } else if (type == mac::kCGEventRightMouseDown ||
               (type == mac::kCGEventOtherMouseDown &&
                mac::CGEventGetIntegerValueField(event, mac::kCGMouseEventButtonNumber) == mac::kCGMouseButtonCenter)) {
        self->presses_.push_back(
            {static_cast<std::uint64_t>(mac::CGEventGetIntegerValueField(event, mac::kEventFieldSenderID)),
             type == mac::kCGEventOtherMouseDown});
    }
    return event;
}

Listened listenForRightButtonPresses(double seconds) {
    Listened listened;
    listened.seconds = seconds;
    const RightButtonListener listener;
    if (listener.refused()) {
        listened.refused = true;
        return listened;
    }
    mac::CFRunLoopRunInMode(mac::kCFRunLoopDefaultMode, seconds, false);
    listened.presses = listener.presses();
    return listened;
}

}  // namespace halvorin::report
