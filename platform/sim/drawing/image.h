// Simulated images: a size, a coordinate system and a way to obtain the
// content, either a drawing handler or one of the system's symbol pictures.
#pragma once

#include <cairo.h>

#include <optional>
#include <string>
#include <vector>

#include "agent/drawing.h"
#include "platform/sim/control/drawing.h"
#include "platform/sim/control/object.h"

namespace sim {

class Image final : public Object {
public:
    Image() : Object(Kind::image) {}

    mac::NSSize size{};
    bool flipped = false;
    bool isTemplate = false;
    std::string accessibilityDescription;
    // Kept until the image is destroyed, and with it whatever it holds.
    mac::NSImageDrawingHandler drawingHandler;
    // A system symbol: its name, and its style once configured.
    std::string symbolName;
    std::optional<SymbolStyle> symbolStyle;
};

class SymbolConfiguration final : public Object {
public:
    explicit SymbolConfiguration(SymbolStyle style)
        : Object(Kind::symbolConfiguration), style(style) {}
    SymbolStyle style;
};

inline Image* imageFrom(mac::NSImageRef handle) { return as<Image>(handle, Kind::image); }

// Paints the image's whole content into `rect` of the user space of `cr`,
// scaled to fill it and composited over what is there. `outerFlipped` says
// whether that space runs downwards; the image is drawn upright either way.
// A handler runs with the image's own space as the current graphics
// context, its operations appended to `records` when given; *handlerResult
// receives what it returned.
void drawImageContent(Image& image, cairo_t* cr, bool outerFlipped, mac::NSRect rect,
                      std::vector<DrawingRecord>* records, bool* handlerResult);

}  // namespace sim
