#include "platform/sim/control/quartz_event.h"

#include "platform/sim/control/faults.h"
#include "platform/sim/control/window_server.h"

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

}  // namespace sim

// Every Quartz call ignores a null event, as the platform's do: an operation
// on an event that failed to be made has no effect.
namespace mac {

CGEventType CGEventGetType(CGEventRef event) {
    return event == nullptr ? 0 : sim::eventFrom(event)->state().type;
}

void CGEventSetType(CGEventRef event, CGEventType type) {
    if (event != nullptr) {
        sim::eventFrom(event)->state().type = type;
    }
}

std::int64_t CGEventGetIntegerValueField(CGEventRef event, CGEventField field) {
    return event == nullptr ? 0 : sim::eventFrom(event)->field(field);
}

void CGEventSetIntegerValueField(CGEventRef event, CGEventField field, std::int64_t value) {
    if (event != nullptr) {
        sim::eventFrom(event)->setField(field, value);
    }
}

CGEventRef CGEventCreate(CGEventSourceRef /*source*/) {
    if (sim::faultActive(sim::Fault::currentEvent)) {
        return nullptr;
    }
    sim::Event* event = sim::newAgentEvent();
    event->state().location = sim::cursorPosition();
    event->state().flags = sim::cursorFlags();
    return sim::eventHandle(event);
}

CGPoint CGEventGetLocation(CGEventRef event) {
    return event == nullptr ? CGPointZero : sim::eventFrom(event)->state().location;
}

CGEventFlags CGEventGetFlags(CGEventRef event) {
    return event == nullptr ? 0 : sim::eventFrom(event)->state().flags;
}

void CGEventSetFlags(CGEventRef event, CGEventFlags flags) {
    if (event != nullptr) {
        sim::eventFrom(event)->state().flags = flags;
    }
}

CGEventRef CGEventCreateMouseEvent(CGEventSourceRef /*source*/, CGEventType mouseType,
                                   CGPoint mouseCursorPosition, CGMouseButton mouseButton) {
    if (sim::faultActive(sim::Fault::mouseEvent)) {
        return nullptr;
    }
    // No modifier flags: a new mouse event carries none until they are set.
    sim::Event* event = sim::newAgentEvent();
    event->state().type = mouseType;
    event->state().location = mouseCursorPosition;
    event->setField(kCGMouseEventButtonNumber, sim::newMouseEventButton(mouseType, mouseButton));
    return sim::eventHandle(event);
}

}  // namespace mac
