// The event-tap callback: the one place that decides, event by event,
// whether a right-button event stays one or becomes a middle-button event.
#pragma once

#include "engine/quartz_event_services.h"

namespace halvorin {

// Converts the press, drags and release of a CadMouse's right button into
// other-mouse events with button 2, rewriting the event in place; releases a
// held button when the system disables the tap, and turns a tap that timed
// out back on while the process is trusted. Always returns `event`.
mac::CGEventRef remapTapCallback(mac::CGEventTapProxy proxy, mac::CGEventType type,
                                 mac::CGEventRef event, void* userInfo);

}  // namespace halvorin
