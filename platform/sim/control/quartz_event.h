// Simulated Quartz events: a type, a location, modifier flags and the
// integer fields, kept inline so that reading and writing a field never
// allocates (the event-tap callback does both).
#pragma once

#include <array>
#include <cstdint>

#include "engine/quartz_event_services.h"
#include "platform/sim/control/object.h"

namespace sim {

// Field numbers the platform defines stay well below this; a field at or
// above it reads as 0 and ignores writes, as an unknown field does.
inline constexpr std::size_t kEventFieldCount = 256;

// Everything an event carries, comparable as a whole so that tests can tell
// an event that left bit for bit unchanged.
struct EventState {
    mac::CGEventType type = 0;
    mac::CGPoint location{0.0, 0.0};
    mac::CGEventFlags flags = 0;
    std::array<std::int64_t, kEventFieldCount> fields{};

    friend bool operator==(const EventState& a, const EventState& b) {
        return a.type == b.type && a.location.x == b.location.x && a.location.y == b.location.y &&
               a.flags == b.flags && a.fields == b.fields;
    }
};

class Event final : public Object {
public:
    Event() : Object(Kind::event) {}
    explicit Event(const EventState& state) : Object(Kind::event), state_(state) {}

    EventState& state() { return state_; }
    const EventState& state() const { return state_; }

    std::int64_t field(mac::CGEventField field) const {
        return field < kEventFieldCount ? state_.fields[field] : 0;
    }
    void setField(mac::CGEventField field, std::int64_t value) {
        if (field < kEventFieldCount) {
            state_.fields[field] = value;
        }
    }

private:
    EventState state_;
};

inline Event* eventFrom(mac::CGEventRef handle) { return as<Event>(handle, Kind::event); }
inline mac::CGEventRef eventHandle(Event* event) { return handle<mac::CGEventRef>(event); }

}  // namespace sim
