// Test and tool access to the simulated images and drawing: what an image
// is, what its drawing did, in order, and what it looks like.
#pragma once

#include <cairo.h>

#include <optional>
#include <string>
#include <vector>

#include "agent/drawing.h"

namespace sim {

// How a symbol image was configured.
struct SymbolStyle {
    double pointSize = 0.0;
    mac::NSFontWeight weight = mac::NSFontWeightRegular;
};

struct PathElement {
    enum class Kind { moveTo, lineTo };
    Kind kind = Kind::moveTo;
    mac::NSPoint point{};
};

// One drawing operation made in a graphics context, in the coordinates of
// that context.
struct DrawingRecord {
    enum class Op { drawImage, fillRect, setColor, stroke, saveGraphicsState, restoreGraphicsState, clip };
    Op op = Op::drawImage;
    mac::NSRect rect{};                                             // drawImage, fillRect, clip
    std::string imageName;                                          // drawImage: the symbol's name, "" otherwise
    std::optional<SymbolStyle> symbolStyle;                         // drawImage: a configured symbol's style
    mac::NSCompositingOperation operation = 0;                      // fillRect
    double red = 0.0, green = 0.0, blue = 0.0, alpha = 0.0;         // setColor
    std::vector<PathElement> path;                                  // stroke
    double lineWidth = 0.0;                                         // stroke
};

bool operator==(const DrawingRecord& a, const DrawingRecord& b);
// One line, e.g. "stroke width=1.1 M(6.3,14) L(6.3,18)", for test messages.
std::string describe(const DrawingRecord& record);
std::string describe(const std::vector<DrawingRecord>& records);

struct RecordedDrawing {
    std::vector<DrawingRecord> ops;
    // What the image's drawing handler returned; false for an image without one.
    bool handlerResult = false;
};

// Calls the image's drawing handler once, on a fresh surface of the image's
// size as the current graphics context, with `dst` as its argument, and
// returns what it drew.
RecordedDrawing recordDrawing(mac::NSImageRef image, mac::NSRect dst);

// The image's content on a new ARGB32 surface of ceil(width * scale) x
// ceil(height * scale) pixels, row 0 at the top; the caller destroys it.
// Null for a null image or a scale that is not a positive finite number.
cairo_surface_t* renderImage(mac::NSImageRef image, double scale);

// Renders the image at `scale` and writes it as a PNG file. On failure
// returns false and says why in *error (when given).
bool writeImagePNG(mac::NSImageRef image, const std::string& path, double scale,
                   std::string* error);

// An image's properties.
mac::NSSize imageSize(mac::NSImageRef image);
bool imageIsFlipped(mac::NSImageRef image);
bool imageIsTemplate(mac::NSImageRef image);
std::string imageAccessibilityDescription(mac::NSImageRef image);
// A system symbol's name, "" for an image drawn by a handler.
std::string imageSymbolName(mac::NSImageRef image);
std::optional<SymbolStyle> imageSymbolStyle(mac::NSImageRef image);

}  // namespace sim
