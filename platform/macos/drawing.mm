// Images and drawing over the real AppKit: system symbol images, an image
// drawn on demand by a C++ handler, and the drawing primitives the status
// icon uses, all into the current graphics context.
#include "agent/drawing.h"

// After the seam header, so that no framework macro reaches its names.
#import <AppKit/AppKit.h>

#include <utility>

#include "platform/macos/object_bridge.h"

using macos::autoreleased;
using macos::object;

static_assert(mac::NSCompositingOperationClear == ::NSCompositingOperationClear);

namespace {

::NSPoint real(mac::NSPoint point) { return ::NSPoint{point.x, point.y}; }
::NSSize real(mac::NSSize size) { return ::NSSize{size.width, size.height}; }
::NSRect real(mac::NSRect rect) { return ::NSRect{real(rect.origin), real(rect.size)}; }
mac::NSRect seam(::NSRect rect) {
    return mac::NSRect{mac::NSPoint{rect.origin.x, rect.origin.y}, mac::NSSize{rect.size.width, rect.size.height}};
}

}  // namespace

mac::NSImageSymbolConfigurationRef mac::configurationWithPointSize(double pointSize, mac::NSFontWeight weight) {
    // AppKit's weights are variables of the framework, which no
    // static_assert can read: the seam's regular stands for AppKit's own.
    const NSFontWeight appKitWeight = weight == mac::NSFontWeightRegular ? ::NSFontWeightRegular : weight;
    return autoreleased<mac::NSImageSymbolConfigurationRef>(
        [NSImageSymbolConfiguration configurationWithPointSize:pointSize weight:appKitWeight]);
}

mac::NSImageRef mac::imageWithSystemSymbolName(mac::NSStringRef name, mac::NSStringRef description) {
    return autoreleased<mac::NSImageRef>([NSImage imageWithSystemSymbolName:object<NSString>(name)
                                                   accessibilityDescription:object<NSString>(description)]);
}

mac::NSImageRef mac::imageWithSymbolConfiguration(mac::NSImageRef image,
                                                  mac::NSImageSymbolConfigurationRef configuration) {
    return autoreleased<mac::NSImageRef>([object<NSImage>(image)
        imageWithSymbolConfiguration:object<NSImageSymbolConfiguration>(configuration)]);
}

mac::NSImageRef mac::imageWithSize(mac::NSSize size, bool flipped, mac::NSImageDrawingHandler drawingHandler) {
    // The block captures its own copy of the handler, and with it whatever
    // the handler holds (the symbol images). AppKit copies the block into the
    // image, so the handler lives exactly as long as the image and is
    // destroyed with it. AppKit may call the block on any thread; the handler
    // is only read.
    const mac::NSImageDrawingHandler handler = std::move(drawingHandler);
    NSImage* const image = [NSImage imageWithSize:real(size)
                                          flipped:flipped
                                   drawingHandler:^BOOL(::NSRect dstRect) {
                                       // An image without a handler draws nothing.
                                       return handler && handler(seam(dstRect));
                                   }];
    return autoreleased<mac::NSImageRef>(image);
}

void mac::setTemplate(mac::NSImageRef image, bool isTemplate) {
    // Sent as a message: the property's name is a C++ keyword.
    [object<NSImage>(image) setTemplate:isTemplate];
}

void mac::setAccessibilityDescription(mac::NSImageRef image, mac::NSStringRef description) {
    object<NSImage>(image).accessibilityDescription = object<NSString>(description);
}

void mac::drawInRect(mac::NSImageRef image, mac::NSRect rect) {
    // The whole image, scaled into the rectangle, over what is drawn already.
    [object<NSImage>(image) drawInRect:real(rect)];
}

void mac::NSRectFillUsingOperation(mac::NSRect rect, mac::NSCompositingOperation operation) {
    // The seam's operations are AppKit's own values (held to them above).
    ::NSRectFillUsingOperation(real(rect), static_cast<::NSCompositingOperation>(operation));
}

mac::NSColorRef mac::blackColor() {
    return autoreleased<mac::NSColorRef>([NSColor blackColor]);
}

void mac::set(mac::NSColorRef color) {
    [object<NSColor>(color) set];
}

mac::NSBezierPathRef mac::bezierPath() {
    return autoreleased<mac::NSBezierPathRef>([NSBezierPath bezierPath]);
}

void mac::moveToPoint(mac::NSBezierPathRef path, mac::NSPoint point) {
    [object<NSBezierPath>(path) moveToPoint:real(point)];
}

void mac::lineToPoint(mac::NSBezierPathRef path, mac::NSPoint point) {
    [object<NSBezierPath>(path) lineToPoint:real(point)];
}

void mac::setLineWidth(mac::NSBezierPathRef path, double width) {
    object<NSBezierPath>(path).lineWidth = width;
}

void mac::stroke(mac::NSBezierPathRef path) {
    [object<NSBezierPath>(path) stroke];
}

void mac::saveGraphicsState() {
    [NSGraphicsContext saveGraphicsState];
}

void mac::restoreGraphicsState() {
    [NSGraphicsContext restoreGraphicsState];
}

void mac::NSRectClip(mac::NSRect rect) {
    ::NSRectClip(real(rect));
}
