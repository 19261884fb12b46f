#pragma once

#include "agent/drawing.h"

// The drawing model's side of each AppKit drawing call, with the call's own
// arguments and results. A message to a null object does nothing, as a
// message to nil does.
namespace sim {

// Symbol images and their configurations.
mac::NSImageSymbolConfigurationRef newSymbolConfiguration(double pointSize, mac::NSFontWeight weight);
mac::NSImageRef newSymbolImage(mac::NSStringRef name, mac::NSStringRef description);
mac::NSImageRef newConfiguredImage(mac::NSImageRef image, mac::NSImageSymbolConfigurationRef configuration);

// Images drawn by a handler, and drawing an image into the current context.
mac::NSImageRef newImage(mac::NSSize size, bool flipped, mac::NSImageDrawingHandler drawingHandler);
void setImageTemplate(mac::NSImageRef image, bool isTemplate);
void setImageDescription(mac::NSImageRef image, mac::NSStringRef description);
void drawImageInRect(mac::NSImageRef image, mac::NSRect rect);

// Colours, and making one current.
mac::NSColorRef sharedBlack();
void setCurrentColor(mac::NSColorRef color);

// Paths of straight segments, stroked in the current colour.
mac::NSBezierPathRef newBezierPath();
void pathMoveTo(mac::NSBezierPathRef path, mac::NSPoint point);
void pathLineTo(mac::NSBezierPathRef path, mac::NSPoint point);
void setPathLineWidth(mac::NSBezierPathRef path, double width);
void strokePath(mac::NSBezierPathRef path);

// The current graphics context: its state, clipping and filling. With none, nothing is drawn.
void saveState();
void restoreState();
void clipToRect(mac::NSRect rect);
void fillRectWith(mac::NSRect rect, mac::NSCompositingOperation operation);

}  // namespace sim
