// The agent's one event tap: install, query, remove. Removing never releases
// a held button by itself; every caller pairs it with releaseHeldMiddleButton.
#pragma once

namespace halvorin {

// Creates the HID-level tap with remapTapCallback and attaches it to the main
// run loop for the common modes. Call only while no tap exists. On failure
// `eventTap` stays null and the next call tries again from scratch.
void installEventTap();

// A tap exists and the system reports it enabled.
bool isEventTapActive();

// Stops delivery and gives the tap up; does nothing when there is none.
void removeEventTap();

}  // namespace halvorin
