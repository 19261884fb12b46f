// NSBezierPath: straight segments stroked in the current colour.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/sim/drawing/graphics_context.h"
#include "platform/sim/drawing/drawing_calls.h"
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

mac::NSBezierPathRef newBezierPath() {
    auto* path = new BezierPath;
    path->autorelease();
    return handle<mac::NSBezierPathRef>(path);
}

void pathMoveTo(mac::NSBezierPathRef path, mac::NSPoint point) {
    if (path == nullptr) {
        return;
    }
    pathFrom(path)->elements.push_back({PathElement::Kind::moveTo, point});
}

void pathLineTo(mac::NSBezierPathRef path, mac::NSPoint point) {
    if (path == nullptr) {
        return;
    }
    BezierPath* bezier = pathFrom(path);
    if (bezier->elements.empty()) {
        // The platform raises an exception here.
        std::fprintf(stderr, "halvorin-sim: lineToPoint: the path has no current point\n");
        std::abort();
    }
    bezier->elements.push_back({PathElement::Kind::lineTo, point});
}

void setPathLineWidth(mac::NSBezierPathRef path, double width) {
    if (path == nullptr) {
        return;
    }
    pathFrom(path)->lineWidth = width;
}

void strokePath(mac::NSBezierPathRef path) {
    GraphicsContext* context = currentGraphicsContext();
    if (path == nullptr || context == nullptr) {
        return;
    }
    const BezierPath* bezier = pathFrom(path);
    cairo_t* cr = context->cr;
    cairo_save(cr);
    cairo_new_path(cr);
    for (const PathElement& element : bezier->elements) {
        if (element.kind == PathElement::Kind::moveTo) {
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
    DrawingRecord record;
    record.op = DrawingRecord::Op::stroke;
    record.path = bezier->elements;
    record.lineWidth = bezier->lineWidth;
    recordOperation(*context, std::move(record));
}

}  // namespace sim
