#include "platform/sim/control/quartz_event.h"

#include "platform/sim/control/faults.h"
#include "platform/sim/control/window_server.h"
#include "platform/sim/window_server/window_server_calls.h"

namespace sim {

namespace {
// An event made by the agent's process, with its process ID stamped in.
Event* newAgentEvent() {
    auto* event = new Event;
    event->setField(mac::kCGEventSourceUnixProcessID, agentProcessID());
    return event;
}

// The button number a new mouse event of that type carries. The platform
// takes the button argument only for the other-mouse types and ignores it
// otherwise: a left-button event is button 0 and a right-button event
// button 1 whatever was passed.
std::int64_t newMouseEventButton(mac::CGEventType type, mac::CGMouseButton button) {
    constexpr mac::CGEventType kLeftMouseDown = 1;
    constexpr mac::CGEventType kLeftMouseUp = 2;
    constexpr mac::CGEventType kLeftMouseDragged = 6;
    switch (type) {
    case mac::kCGEventOtherMouseDown:
    case mac::kCGEventOtherMouseUp:
    case mac::kCGEventOtherMouseDragged:
        return button;
    case mac::kCGEventRightMouseDown:
    case mac::kCGEventRightMouseUp:
    case mac::kCGEventRightMouseDragged:
        return 1;
    case kLeftMouseDown:
    case kLeftMouseUp:
    case kLeftMouseDragged:
    default:
        return 0;
    }
}
}  // namespace

Event* newCurrentEvent() {
    if (faultActive(Fault::currentEvent)) {
        return nullptr;
    }
    Event* event = newAgentEvent();
    event->state().location = cursorPosition();
    event->state().flags = cursorFlags();
    return event;
}

Event* newMouseEvent(mac::CGEventType type, mac::CGPoint position, mac::CGMouseButton button) {
    if (faultActive(Fault::mouseEvent)) {
        return nullptr;
    }
    // No modifier flags: a new mouse event carries none until they are set.
    Event* event = newAgentEvent();
    event->state().type = type;
    event->state().location = position;
    event->setField(mac::kCGMouseEventButtonNumber, newMouseEventButton(type, button));
    return event;
}

}  // namespace sim
