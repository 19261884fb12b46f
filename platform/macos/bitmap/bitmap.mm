// The off-screen bitmap over AppKit: an NSBitmapImageRep in sRGB, one point
// a pixel, drawn through a graphics context of its own. Every image is first
// drawn onto a transparent layer of the bitmap's size and then composited,
// so that what the image's own drawing clears stays inside the image.
#include "platform/bitmap.h"

// After the seam header, so that no framework macro reaches its names.
#import <AppKit/AppKit.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/macos/object_bridge.h"

namespace bitmap {

struct Bitmap::Surface {
    NSBitmapImageRep* rep = nil;
    int width = 0;
    int height = 0;
};

namespace {

::NSRect real(mac::NSRect rect) {
    return NSMakeRect(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
}

NSColor* real(Colour colour) {
    return [NSColor colorWithSRGBRed:colour.red green:colour.green blue:colour.blue alpha:colour.alpha];
}

// A transparent sRGB bitmap, 8 bits a component, alpha premultiplied (what
// a graphics context can draw into); nil if it cannot be made.
NSBitmapImageRep* newRep(int width, int height) {
    NSBitmapImageRep* rep = [[NSBitmapImageRep alloc] initWithBitmapDataPlanes:nullptr
                                                                    pixelsWide:width
                                                                    pixelsHigh:height
                                                                 bitsPerSample:8
                                                               samplesPerPixel:4
                                                                      hasAlpha:YES
                                                                      isPlanar:NO
                                                                colorSpaceName:NSDeviceRGBColorSpace
                                                                   bytesPerRow:0
                                                                  bitsPerPixel:0];
    rep = [rep bitmapImageRepByRetaggingWithColorSpace:[NSColorSpace sRGBColorSpace]];
    if (rep == nil || rep.bitmapData == nullptr) {
        return nil;
    }
    std::memset(rep.bitmapData, 0, static_cast<size_t>(rep.bytesPerRow) * static_cast<size_t>(height));
    // One point a pixel: drawing coordinates are pixels.
    rep.size = NSMakeSize(width, height);
    return rep;
}

// Runs `draw` with the rep's own graphics context current.
void drawInto(NSBitmapImageRep* rep, void (^draw)(void)) {
    NSGraphicsContext* context = [NSGraphicsContext graphicsContextWithBitmapImageRep:rep];
    [NSGraphicsContext saveGraphicsState];
    [NSGraphicsContext setCurrentContext:context];
    draw();
    [context flushGraphics];
    [NSGraphicsContext restoreGraphicsState];
}

// The image drawn alone onto a transparent layer of the bitmap's size, then,
// when `tint` is given, coloured in it wherever the image covers.
NSBitmapImageRep* imageLayer(const Bitmap::Surface& surface, NSImage* image, ::NSRect rect, NSColor* tint) {
    NSBitmapImageRep* layer = newRep(surface.width, surface.height);
    if (layer == nil) {
        return nil;
    }
    drawInto(layer, ^{
        [image drawInRect:rect fromRect:NSZeroRect operation:NSCompositingOperationSourceOver fraction:1.0];
        if (tint != nil) {
            [tint set];
            NSRectFillUsingOperation(NSMakeRect(0, 0, surface.width, surface.height),
                                     NSCompositingOperationSourceIn);
        }
    });
    return layer;
}

void compositeLayer(const Bitmap::Surface& surface, NSBitmapImageRep* layer) {
    drawInto(surface.rep, ^{
        [layer drawInRect:NSMakeRect(0, 0, surface.width, surface.height)
                 fromRect:NSZeroRect
                operation:NSCompositingOperationSourceOver
                 fraction:1.0
           respectFlipped:NO
                    hints:nil];
    });
}

}  // namespace

void Bitmap::SurfaceDeleter::operator()(Surface* surface) const { delete surface; }

Bitmap::SurfacePointer Bitmap::newSurface(int width, int height, std::string& error) {
    SurfacePointer surface(new Surface);
    surface->width = width;
    surface->height = height;
    surface->rep = newRep(width, height);
    if (surface->rep == nil) {
        error = "cannot make a bitmap of " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
        return nullptr;
    }
    return surface;
}

void Bitmap::fillRoundedRect(mac::NSRect rect, double cornerRadius, Colour bottom, Colour top) {
    const ::NSRect area = real(rect);
    const double radius = std::clamp(cornerRadius, 0.0, std::min(area.size.width, area.size.height) / 2.0);
    NSGradient* gradient = [[NSGradient alloc] initWithStartingColor:real(bottom) endingColor:real(top)];
    drawInto(surface_->rep, ^{
        // 90 degrees: from the lower edge upwards.
        [gradient drawInBezierPath:[NSBezierPath bezierPathWithRoundedRect:area xRadius:radius yRadius:radius]
                             angle:90.0];
    });
}

void Bitmap::drawImage(mac::NSImageRef image, mac::NSRect rect) {
    if (image == nullptr) return;
    NSBitmapImageRep* layer = imageLayer(*surface_, macos::object<NSImage>(image), real(rect), nil);
    if (layer != nil) compositeLayer(*surface_, layer);
}

void Bitmap::drawTemplateImage(mac::NSImageRef image, mac::NSRect rect, Colour colour) {
    if (image == nullptr) return;
    NSBitmapImageRep* layer = imageLayer(*surface_, macos::object<NSImage>(image), real(rect), real(colour));
    if (layer != nil) compositeLayer(*surface_, layer);
}

Pixel Bitmap::premultipliedPixelAt(int x, int y) const {
    NSBitmapImageRep* rep = surface_->rep;
    // RGBA bytes, row 0 at the top.
    const unsigned char* bytes =
        rep.bitmapData + static_cast<size_t>(surface_->height - 1 - y) * static_cast<size_t>(rep.bytesPerRow) +
        static_cast<size_t>(x) * 4;
    return Pixel{bytes[0], bytes[1], bytes[2], bytes[3]};
}

bool Bitmap::writePNG(const std::string& path, std::string& error) const {
    NSData* png = [surface_->rep representationUsingType:NSBitmapImageFileTypePNG properties:@{}];
    if (png == nil) {
        error = path + ": cannot encode the PNG image";
        return false;
    }
    // The path's bytes as the file system takes them, whatever they are.
    NSString* file = [[NSFileManager defaultManager] stringWithFileSystemRepresentation:path.c_str()
                                                                                length:path.size()];
    NSError* failure = nil;
    if (![png writeToFile:file options:NSDataWritingAtomic error:&failure]) {
        const char* reason = failure.localizedDescription.UTF8String;
        error = path + ": cannot write the PNG file: " + (reason != nullptr ? reason : "unknown error");
        return false;
    }
    return true;
}

}  // namespace bitmap
