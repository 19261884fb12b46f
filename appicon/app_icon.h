// The picture of Halvorin.app's icon: the status icon's three-button mouse,
// as it looks while remapping runs (the right button solid), in white on a
// blue tile with round corners, in the proportions of a macOS app icon.
#pragma once

#include <string>

#include "agent/drawing.h"
#include "platform/bitmap.h"

namespace appicon {

// Where the parts go in an icon of `side` x `side` pixels.
struct AppIconLayout {
    mac::NSRect tile;
    double cornerRadius;
    // The status icon's whole 16 x 21 point image, scaled evenly.
    mac::NSRect mouse;
};
AppIconLayout appIconLayout(int side);

inline constexpr bitmap::Colour kTileBottom{0.10, 0.20, 0.38, 1.0};
inline constexpr bitmap::Colour kTileTop{0.25, 0.45, 0.72, 1.0};
inline constexpr bitmap::Colour kMouseColour{1.0, 1.0, 1.0, 1.0};

// Draws the icon over the whole of a transparent square bitmap. The mouse
// is the agent's own status icon, built as the agent builds it, in the
// caller's autorelease pool. False, saying why in `error`, when that icon
// cannot be made.
bool drawAppIcon(bitmap::Bitmap& canvas, std::string& error);

}  // namespace appicon
