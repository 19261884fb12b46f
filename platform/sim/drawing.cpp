// AppKit's images, colours, paths and graphics state, thin over the drawing
// model in drawing/, which renders with Cairo.
#include <utility>

#include "agent/drawing.h"
#include "platform/sim/drawing/drawing_calls.h"

namespace mac {

NSImageSymbolConfigurationRef configurationWithPointSize(double pointSize, NSFontWeight weight) {
    return sim::newSymbolConfiguration(pointSize, weight);
}
NSImageRef imageWithSystemSymbolName(NSStringRef name, NSStringRef description) {
    return sim::newSymbolImage(name, description);
}
NSImageRef imageWithSymbolConfiguration(NSImageRef image, NSImageSymbolConfigurationRef configuration) {
    return sim::newConfiguredImage(image, configuration);
}

NSImageRef imageWithSize(NSSize size, bool flipped, NSImageDrawingHandler drawingHandler) {
    return sim::newImage(size, flipped, std::move(drawingHandler));
}
void setTemplate(NSImageRef image, bool isTemplate) { sim::setImageTemplate(image, isTemplate); }
void setAccessibilityDescription(NSImageRef image, NSStringRef description) {
    sim::setImageDescription(image, description);
}
void drawInRect(NSImageRef image, NSRect rect) { sim::drawImageInRect(image, rect); }

NSColorRef blackColor() { return sim::sharedBlack(); }
void set(NSColorRef color) { sim::setCurrentColor(color); }

NSBezierPathRef bezierPath() { return sim::newBezierPath(); }
void moveToPoint(NSBezierPathRef path, NSPoint point) { sim::pathMoveTo(path, point); }
void lineToPoint(NSBezierPathRef path, NSPoint point) { sim::pathLineTo(path, point); }
void setLineWidth(NSBezierPathRef path, double width) { sim::setPathLineWidth(path, width); }
void stroke(NSBezierPathRef path) { sim::strokePath(path); }

void saveGraphicsState() { sim::saveState(); }
void restoreGraphicsState() { sim::restoreState(); }
void NSRectClip(NSRect rect) { sim::clipToRect(rect); }
void NSRectFillUsingOperation(NSRect rect, NSCompositingOperation operation) {
    sim::fillRectWith(rect, operation);
}

}  // namespace mac
