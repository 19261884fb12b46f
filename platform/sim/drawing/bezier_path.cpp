// NSBezierPath: straight segments stroked in the current colour.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/sim/drawing/graphics_context.h"
#include "platform/sim/control/object.h"

namespace sim {

namespace {

class BezierPath final : public Object {
public:
    BezierPath() : Object(Kind::bezierPath) {}
    std::vector<PathElement> elements;
    // The platform's default width.
    double lineWidth = 1.0;
};

BezierPath* pathFrom(mac::NSBezierPathRef handle) {
    return as<BezierPath>(handle, Kind::bezierPath);
}

}  // namespace

}  // namespace sim

namespace mac {

NSBezierPathRef bezierPath() {
    auto* path = new sim::BezierPath;
    path->autorelease();
    return sim::handle<NSBezierPathRef>(path);
}

void moveToPoint(NSBezierPathRef path, NSPoint point) {
    if (path == nullptr) {
        return;
    }
    sim::pathFrom(path)->elements.push_back({sim::PathElement::Kind::moveTo, point});
}

void lineToPoint(NSBezierPathRef path, NSPoint point) {
    if (path == nullptr) {
        return;
    }
    sim::BezierPath* bezier = sim::pathFrom(path);
    if (bezier->elements.empty()) {
        // The platform raises an exception here.
        std::fprintf(stderr, "halvorin-sim: lineToPoint: the path has no current point\n");
        std::abort();
    }
    bezier->elements.push_back({sim::PathElement::Kind::lineTo, point});
}

void setLineWidth(NSBezierPathRef path, double width) {
    if (path == nullptr) {
        return;
    }
    sim::pathFrom(path)->lineWidth = width;
}

void stroke(NSBezierPathRef path) {
    sim::GraphicsContext* context = sim::currentGraphicsContext();
    if (path == nullptr || context == nullptr) {
        return;
    }
    const sim::BezierPath* bezier = sim::pathFrom(path);
    cairo_t* cr = context->cr;
    cairo_save(cr);
    cairo_new_path(cr);
    for (const sim::PathElement& element : bezier->elements) {
        if (element.kind == sim::PathElement::Kind::moveTo) {
            cairo_move_to(cr, element.point.x, element.point.y);
        } else {
            cairo_line_to(cr, element.point.x, element.point.y);
        }
    }
    cairo_set_line_width(cr, bezier->lineWidth);
    // The platform's defaults: butt caps, mitred joins, miter limit 10.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, 10.0);
    cairo_stroke(cr);
    cairo_restore(cr);
    sim::DrawingRecord record;
    record.op = sim::DrawingRecord::Op::stroke;
    record.path = bezier->elements;
    record.lineWidth = bezier->lineWidth;
    sim::recordOperation(*context, std::move(record));
}

}  // namespace mac
