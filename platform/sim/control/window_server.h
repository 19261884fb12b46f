// The simulated window server, seen from outside the agent: what the user
// and the devices do (move the cursor, press buttons), what the system does
// to the agent's tap (disable it), and what tests and the simulator may look
// at. (Faults in the agent's own Quartz calls: faults.h.)
//
// Input from a device enters at the HID level, goes through every HID-level
// tap in order, then through the session-level taps, and whatever is left
// reaches the applications (sim::Journal, as an ApplicationEvent).
// CGEventPost enters the same stream at the level it names: an event posted
// at the session level goes through the session-level taps only and never
// reaches a HID-level tap; one posted at the HID level goes through the
// HID-level taps too, as device input does. A process without event-posting
// access posts nothing (below).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/quartz_event_services.h"

namespace sim {

// The cursor position and modifier flags of this moment. Device events and
// current-state events (CGEventCreate) take theirs from here.
void setCursor(double x, double y, std::uint64_t flags);
mac::CGPoint cursorPosition();
std::uint64_t cursorFlags();

// Event-posting access, which a Mac asks of a process that posts events
// (CGPreflightPostEventAccess): it comes with Accessibility trust, or on its
// own from a configuration profile's PostEvent grant. Without it CGEventPost
// drops the event, and says nothing: the call has no result. Machine-wide;
// at boot it follows trust.
enum class PostEventAccess { followsTrust, granted, refused };
void setPostEventAccess(PostEventAccess access);
PostEventAccess postEventAccess();
// Whether an event the agent's process posts now enters the stream.
bool mayPostEvents();

// The process ID that events made by the agent carry in their source field
// (41), as the real system stamps the creating process into every event it
// makes; device input carries 0 there.
inline constexpr std::int64_t kAgentProcessID = 4000;
inline std::int64_t agentProcessID() { return kAgentProcessID; }

// A new event as a device delivers it (one reference, the caller's): the
// given type, button number (field 3), source process (field 41) and sender
// ID (field 87), at the cursor with the cursor's flags.
mac::CGEventRef newDeviceEvent(std::uint32_t type, std::uint64_t sender, std::int64_t button,
                               std::int64_t pid);

// One event from a device. It goes through each tap that exists, is enabled,
// receives its type and whose run-loop source is scheduled in the main run
// loop's current mode; each callback runs as a callout of the main run loop.
// A tap that returns null drops the event; one that returns another event
// replaces it (the window server then releases both). What is left reaches
// the applications.
void deliverDeviceEvent(std::uint32_t type, std::uint64_t sender, std::int64_t button,
                        std::int64_t pid);

// The system disables the agent's taps: `notification` is
// kCGEventTapDisabledByTimeout or kCGEventTapDisabledByUserInput. Every
// enabled tap is disabled and, when its run-loop source is scheduled in the
// main run loop, its callback receives the notification with an event of
// that type at the cursor, made for the call and released after it. Taps
// that are already disabled are left alone. Any other value aborts.
void disableTaps(std::uint32_t notification);

// The agent's HID-level tap, as `show tap` prints it. With several
// HID-level taps, the first in delivery order counts.
enum class TapState { absent, enabled, disabled };
TapState tapState();
// Taps that exist and are not invalidated, at any level.
std::size_t liveTapCount();
// How often the callback of a live tap has been called; 0 for any other.
std::size_t callbackCalls(mac::CFMachPortRef tap);
// Callback calls of every tap of the current process.
std::size_t totalCallbackCalls();
// Taps whose process released its last reference while they were still
// valid (never passed to CFMachPortInvalidate): each one a tap that lives on
// for the rest of its process. Kept over the end of a process, as the
// ledger's faults are, until the machine boots again.
std::size_t tapsReleasedWithoutInvalidation();

}  // namespace sim
