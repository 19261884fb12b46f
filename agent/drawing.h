// What the menu-bar agent draws with of AppKit: system symbol images, an
// image drawn on demand by a handler, colours, paths and the graphics state,
// all into the current graphics context. Every call is made on the main
// thread.
//
// Objective-C messages appear as free functions named after their selector,
// the receiver first. Class methods take no receiver. Results follow the
// ownership rule of platform/core_foundation.h: every image, configuration,
// colour and path returned is borrowed or autoreleased.
#pragma once

#include <functional>

#include "platform/core_foundation.h"

namespace mac {

struct NSImageObject;
using NSImageRef = NSImageObject*;
struct NSImageSymbolConfigurationObject;
using NSImageSymbolConfigurationRef = NSImageSymbolConfigurationObject*;
struct NSColorObject;
using NSColorRef = NSColorObject*;
struct NSBezierPathObject;
using NSBezierPathRef = NSBezierPathObject*;

// --- Images and drawing -------------------------------------------------------

struct NSSize {
    double width;
    double height;
};
struct NSPoint {
    double x;
    double y;
};
struct NSRect {
    NSPoint origin;
    NSSize size;
};

using NSFontWeight = double;
inline constexpr NSFontWeight NSFontWeightRegular = 0.0;
using NSCompositingOperation = unsigned long;
inline constexpr NSCompositingOperation NSCompositingOperationClear = 0;

// Called whenever the image's content is needed, with the image's own drawing
// surface as the current graphics context. The image keeps the handler (and
// whatever it holds) until the image is destroyed.
using NSImageDrawingHandler = std::function<bool(NSRect dstRect)>;

NSImageSymbolConfigurationRef configurationWithPointSize(double pointSize, NSFontWeight weight);
// The system symbol image of that name, or null. `description` may be null.
NSImageRef imageWithSystemSymbolName(NSStringRef name, NSStringRef description);
NSImageRef imageWithSymbolConfiguration(NSImageRef image,
                                        NSImageSymbolConfigurationRef configuration);
NSImageRef imageWithSize(NSSize size, bool flipped, NSImageDrawingHandler drawingHandler);
void setTemplate(NSImageRef image, bool isTemplate);
void setAccessibilityDescription(NSImageRef image, NSStringRef description);

// Drawing into the current graphics context.
void drawInRect(NSImageRef image, NSRect rect);
void NSRectFillUsingOperation(NSRect rect, NSCompositingOperation operation);
NSColorRef blackColor();
void set(NSColorRef color);
NSBezierPathRef bezierPath();
void moveToPoint(NSBezierPathRef path, NSPoint point);
void lineToPoint(NSBezierPathRef path, NSPoint point);
void setLineWidth(NSBezierPathRef path, double width);
void stroke(NSBezierPathRef path);
void saveGraphicsState();
void restoreGraphicsState();
void NSRectClip(NSRect rect);

}  // namespace mac
