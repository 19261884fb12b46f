#pragma once

#include "engine/quartz_event_services.h"
#include "platform/sim/control/object.h"
#include "platform/sim/control/quartz_event.h"

// The window server model's side of the Quartz calls that reach past its
// public interface.
namespace sim {

// A new tap in the process's port table, or null where the platform gives
// null: a bad argument, a full table, a HID-level tap for an untrusted
// process, or the fault switched on.
mac::CFMachPortRef createTap(mac::CGEventTapLocation location, mac::CGEventTapPlacement placement,
                             mac::CGEventTapOptions options, mac::CGEventMask eventsOfInterest,
                             mac::CGEventTapCallBack callback, void* userInfo);

// The object behind the main run loop's handle, one for the machine's life.
Object* mainRunLoopObject();

// A new event of the agent's process at the cursor, with its flags; null
// while the fault is on.
Event* newCurrentEvent();

// A new mouse event of the agent's process, with the button the platform
// gives that type; null while the fault is on.
Event* newMouseEvent(mac::CGEventType type, mac::CGPoint position, mac::CGMouseButton button);

// A copy of `event` enters the stream at `location`, as posted.
void postEvent(mac::CGEventTapLocation location, const Event& event);

}  // namespace sim
