// The status item's picture of a three-button mouse, in two versions: with
// the right button solid while the event tap is active, outlined otherwise.
#pragma once

#include <array>

#include "agent/drawing.h"

namespace halvorin {

// The system symbols the picture is drawn from: the mouse's outline, and the
// solid mouse, of which only the right button is drawn, while the tap is
// active.
inline constexpr const char* kOutlineMouseSymbol = "computermouse";
inline constexpr const char* kFilledMouseSymbol = "computermouse.fill";

// Two slots, indexed by tap-active; each filled at its first request and kept
// for the life of the process.
extern std::array<mac::NSImageRef, 2> statusIconCache;

// The icon for that state, built on first request; null if it could not be
// made (the next request tries again). The cache keeps the reference.
mac::NSImageRef statusIconForState(bool tapActive);

// The drawing handler of an icon: paints the picture in the icon's own
// coordinates, whatever rectangle it is given, and returns true.
bool drawStatusIcon(mac::NSImageRef outline, mac::NSImageRef filled, bool tapActive,
                    mac::NSRect dstRect);

}  // namespace halvorin
