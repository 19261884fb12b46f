// Our own pictures of the system's mouse symbols, for a platform that has
// none of its own.
#pragma once

#include <cairo.h>

#include <string>

#include "agent/drawing.h"

namespace sim {

// The box a symbol's picture fills, in artwork units, y upwards; a symbol
// image of point size 17 is this many points.
inline constexpr double symbolArtworkWidth = 16.0;
inline constexpr double symbolArtworkHeight = 21.0;

bool isKnownSymbol(const std::string& name);
// Draws the named symbol in opaque black into the artwork box of the user
// space of `cr`; false, drawing nothing, for a name it does not know.
bool drawSymbolArtwork(cairo_t* cr, const std::string& name, mac::NSFontWeight weight);

}  // namespace sim
