#include "engine/remap_filter.h"

#include "device/cadmouse_classifier.h"
#include "engine/held_button_release.h"
#include "engine/process_state.h"
#include "platform/accessibility.h"

namespace halvorin {

mac::CGEventRef remapTapCallback(mac::CGEventTapProxy /*proxy*/, mac::CGEventType type,
                                 mac::CGEventRef event, void* /*userInfo*/) {
    // The classifier makes temporary objects; they must be gone before the
    // event goes on.
    mac::AutoreleasePool pool;

    if (type >= mac::kCGEventTapDisabledByTimeout) {
        // Whatever the reason, the filter will not see the holder's release.
        releaseHeldMiddleButton();
        // A slow answer is transient, so the tap comes back at once, but only
        // for a process that is still trusted: the system holds up all input
        // while a tap that lost its trust times out, and turning such a tap
        // back on would stall input again and again. Left disabled, it is
        // removed by the next reconciliation. A disable by user input is the
        // user's (or the system's) decision and is left standing.
        if (type == mac::kCGEventTapDisabledByTimeout && mac::AXIsProcessTrusted()) {
            mac::CGEventTapEnable(eventTap, true);
        }
        return event;
    }

    const auto sender =
        static_cast<std::uint64_t>(mac::CGEventGetIntegerValueField(event, mac::kEventFieldSenderID));

    // Every press is classified, before any other test, so that a press is
    // always judged by the device's properties of this moment.
    bool senderIsCadMouse = false;
    if (type == mac::kCGEventRightMouseDown) {
        senderIsCadMouse = isCadMouseSender(sender);
    }

    const mac::CGEventType eventType = mac::CGEventGetType(event);

    // Only device input from a real sender, on the right button, is ours.
    if (sender == 0 ||
        mac::CGEventGetIntegerValueField(event, mac::kCGMouseEventButtonNumber) != 1 ||
        mac::CGEventGetIntegerValueField(event, mac::kCGEventSourceUnixProcessID) != 0) {
        return event;
    }

    mac::CGEventType newType;
    switch (eventType) {
    case mac::kCGEventRightMouseDragged:
        if (heldSender != sender) {
            return event;
        }
        newType = mac::kCGEventOtherMouseDragged;
        break;
    case mac::kCGEventRightMouseUp:
        if (heldSender != sender) {
            return event;
        }
        newType = mac::kCGEventOtherMouseUp;
        heldSender = 0;
        break;
    case mac::kCGEventRightMouseDown:
        // One holder at a time: another device's press stays a right click.
        if (!senderIsCadMouse || (heldSender != 0 && heldSender != sender)) {
            return event;
        }
        newType = mac::kCGEventOtherMouseDown;
        heldSender = sender;
        break;
    default:
        return event;
    }

    // In place: every other field (location, flags, click state, sender)
    // stays as the device delivered it.
    mac::CGEventSetType(event, newType);
    mac::CGEventSetIntegerValueField(event, mac::kCGMouseEventButtonNumber, mac::kCGMouseButtonCenter);

    if (type != mac::kCGEventRightMouseDragged && mac::os_log_info_enabled(mappingLog)) {
        mac::os_log_info(mappingLog, "Converted event %u to %u, sender %llu", type,
                         mac::CGEventGetType(event), static_cast<unsigned long long>(sender));
    }
    return event;
}

}  // namespace halvorin
