// The least a drag or release conversion can do: read the type and the button
// number, compare them, write both back. Two versions, so that a figure can
// be set against what the event's own accessors cost and against bare memory.
#pragma once

#include <cstdint>

#include "engine/quartz_event_services.h"

namespace bench {

// Through the Quartz calls the callback itself uses, on the simulated event.
void floorThroughQuartz(mac::CGEventRef event);

// The two fields of an event, as a plain struct holds them.
struct PlainEvent {
    std::uint32_t type;
    std::int64_t button;
};
void floorOnPlainStruct(PlainEvent* event);

}  // namespace bench
