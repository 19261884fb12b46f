#include "platform/sim/quartz_event.h"

#include "platform/sim/faults.h"
#include "platform/sim/window_server.h"

namespace sim {

namespace {
// An event made by the agent's process, with its process ID stamped in.
Event* newAgentEvent() {
    auto* event = new Event;
    event->setField(mac::kCGEventSourceUnixProcessID, agentProcessID());
    return event;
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
    event->setField(kCGMouseEventButtonNumber, mouseButton);
    return sim::eventHandle(event);
}

}  // namespace mac
