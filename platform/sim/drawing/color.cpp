// NSColor: the colours the agent uses, and making one current.
#include "platform/sim/drawing/graphics_context.h"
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

}  // namespace sim

namespace mac {

NSColorRef blackColor() {
    // A shared colour, as the platform's named colours are.
    static sim::Color* black = [] {
        auto* color = new sim::Color(0.0, 0.0, 0.0, 1.0);
        color->makeImmortal();
        return color;
    }();
    return sim::handle<NSColorRef>(black);
}

void set(NSColorRef color) {
    sim::GraphicsContext* context = sim::currentGraphicsContext();
    if (color == nullptr || context == nullptr) {
        return;
    }
    const auto* rgba = sim::as<sim::Color>(color, sim::Kind::color);
    // Cairo's source is its one current colour, for filling and stroking
    // alike, and is part of the state that a save keeps.
    cairo_set_source_rgba(context->cr, rgba->red, rgba->green, rgba->blue, rgba->alpha);
    sim::DrawingRecord record;
    record.op = sim::DrawingRecord::Op::setColor;
    record.red = rgba->red;
    record.green = rgba->green;
    record.blue = rgba->blue;
    record.alpha = rgba->alpha;
    sim::recordOperation(*context, std::move(record));
}

}  // namespace mac
