// Our own pictures of the system symbols "computermouse" and
// "computermouse.fill": a plain one-piece mouse seen from above, a rounded,
// slightly egg-shaped body, broadest towards the palm, with a flat front
// where the buttons go. It has no buttons of its own; whoever draws it adds
// those.
#include <algorithm>
#include <cstddef>

#include "platform/sim/drawing/mouse_symbol_artwork.h"

namespace sim {

namespace {

constexpr const char* outlineName = "computermouse";
constexpr const char* filledName = "computermouse.fill";

struct Point {
    double x, y;
};
struct Curve {
    Point control1, control2, end;
};

// The right half of the body's outline, from the top centre clockwise to
// the bottom centre, in artwork units; the left half is its mirror image.
constexpr Point topCentre{8.0, 18.4};
constexpr Curve rightHalf[] = {
    {{11.8, 18.4}, {13.8, 18.2}, {13.8, 15.2}},  // flat top, round shoulder
    {{13.8, 12.6}, {14.4, 10.6}, {14.4, 8.0}},   // side, widest below the middle
    {{14.4, 3.4}, {11.6, 0.9}, {8.0, 0.9}},      // rounded palm end
};
constexpr double centreX = 8.0;

void bodyPath(cairo_t* cr) {
    cairo_new_path(cr);
    cairo_move_to(cr, topCentre.x, topCentre.y);
    for (const Curve& c : rightHalf) {
        cairo_curve_to(cr, c.control1.x, c.control1.y, c.control2.x, c.control2.y, c.end.x, c.end.y);
    }
    // Back up the left side: the same curves mirrored and reversed.
    constexpr std::size_t count = sizeof(rightHalf) / sizeof(rightHalf[0]);
    for (std::size_t i = count; i-- > 0;) {
        const Curve& c = rightHalf[i];
        const Point start = i == 0 ? topCentre : rightHalf[i - 1].end;
        auto mirror = [](Point p) { return Point{2.0 * centreX - p.x, p.y}; };
        const Point c1 = mirror(c.control2), c2 = mirror(c.control1), end = mirror(start);
        cairo_curve_to(cr, c1.x, c1.y, c2.x, c2.y, end.x, end.y);
    }
    cairo_close_path(cr);
}

// Heavier weights draw a thicker outline.
double strokeWidth(mac::NSFontWeight weight) { return std::max(0.3, 1.2 * (1.0 + 0.5 * weight)); }

}  // namespace

bool isKnownSymbol(const std::string& name) { return name == outlineName || name == filledName; }

bool drawSymbolArtwork(cairo_t* cr, const std::string& name, mac::NSFontWeight weight) {
    if (!isKnownSymbol(name)) {
        return false;
    }
    cairo_save(cr);
    cairo_set_source_rgba(cr, 0.0, 0.0, 0.0, 1.0);
    cairo_set_line_width(cr, strokeWidth(weight));
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    bodyPath(cr);
    if (name == filledName) {
        // Filled to the outline's outer edge, so both cover the same shape.
        cairo_fill_preserve(cr);
    }
    cairo_stroke(cr);
    cairo_restore(cr);
    return true;
}

}  // namespace sim
