// NSColor: the colours the agent uses, and making one current.
#include "platform/sim/drawing/graphics_context.h"
#include "platform/sim/drawing/drawing_calls.h"
#include "platform/sim/control/object.h"

namespace sim {

namespace {

class Color final : public Object {
public:
    Color(double red, double green, double blue, double alpha)
        : Object(Kind::color), red(red), green(green), blue(blue), alpha(alpha) {}
    double red, green, blue, alpha;
};

}  // namespace

mac::NSColorRef sharedBlack() {
    // A shared colour, as the platform's named colours are.
    static Color* black = [] {
        auto* color = new Color(0.0, 0.0, 0.0, 1.0);
        color->makeImmortal();
        return color;
    }();
    return handle<mac::NSColorRef>(black);
}

void setCurrentColor(mac::NSColorRef color) {
    GraphicsContext* context = currentGraphicsContext();
    if (color == nullptr || context == nullptr) {
        return;
    }
    const auto* rgba = as<Color>(color, Kind::color);
    // Cairo's source is its one current colour, for filling and stroking
    // alike, and is part of the state that a save keeps.
    cairo_set_source_rgba(context->cr, rgba->red, rgba->green, rgba->blue, rgba->alpha);
    DrawingRecord record;
    record.op = DrawingRecord::Op::setColor;
    record.red = rgba->red;
    record.green = rgba->green;
    record.blue = rgba->blue;
    record.alpha = rgba->alpha;
    recordOperation(*context, std::move(record));
}

}  // namespace sim
