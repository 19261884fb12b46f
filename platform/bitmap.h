// An off-screen bitmap: the seam's images and a few shapes drawn into
// pixels that a program reads back or writes as a PNG file. The build draws
// the app icon with it and tests read rendered pixels through it; the agent
// never draws into one.
//
// Not part of the seam: each platform layer implements it in a folder of its
// own, platform/sim/bitmap/ over Cairo and platform/macos/bitmap/ over
// AppKit, and the build links the one of its layer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "agent/drawing.h"

namespace bitmap {

// An sRGB colour, each component from 0 to 1, alpha not premultiplied.
struct Colour {
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    double alpha = 1.0;
};

// One pixel as a PNG file holds it: 8 bits a component, sRGB, alpha not
// premultiplied.
struct Pixel {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 0;
    friend bool operator==(const Pixel&, const Pixel&) = default;
};

// Drawing coordinates are pixels, origin at the bottom-left corner, x to the
// right and y upwards, as in an unflipped AppKit view. Everything is
// anti-aliased and composited over what is already there.
class Bitmap {
public:
    // The largest width and height: an icon set's largest image is 1024.
    static constexpr int kMaxSide = 4096;

    // width x height pixels, all transparent. Null, saying why in `error`,
    // for a side outside 1 to kMaxSide or a bitmap that cannot be made.
    static std::unique_ptr<Bitmap> create(int width, int height, std::string& error);
    ~Bitmap();
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    int width() const;
    int height() const;

    // A rectangle with round corners of `cornerRadius`, filled with a
    // vertical gradient from `bottom` at its lower edge to `top` at its upper.
    void fillRoundedRect(mac::NSRect rect, double cornerRadius, Colour bottom, Colour top);

    // The image's whole content, scaled to fill `rect`. Whatever the image's
    // own drawing clears, it clears only in the image, not below it.
    void drawImage(mac::NSImageRef image, mac::NSRect rect);

    // The same, shown as a template image is: only its coverage counts, in
    // `colour`. A null image draws nothing.
    void drawTemplateImage(mac::NSImageRef image, mac::NSRect rect, Colour colour);

    // The pixel whose lower-left corner is (x, y). Throws std::out_of_range
    // for a pixel outside the bitmap.
    Pixel pixelAt(int x, int y) const;

    // Writes the bitmap as a PNG file, replacing `path` atomically. On
    // failure returns false and says why in `error`, naming the path.
    bool writePNG(const std::string& path, std::string& error) const;

    // Each layer's own pixels and drawing state, and how it is destroyed.
    struct Surface;
    struct SurfaceDeleter {
        void operator()(Surface* surface) const;
    };
    using SurfacePointer = std::unique_ptr<Surface, SurfaceDeleter>;

private:
    Bitmap(SurfacePointer surface, int width, int height);

    // What each layer implements; platform/bitmap.cpp checks the arguments.
    // A transparent surface of that size, or null saying why in `error`.
    static SurfacePointer newSurface(int width, int height, std::string& error);
    // The pixel as stored: colour premultiplied by alpha.
    Pixel premultipliedPixelAt(int x, int y) const;

    SurfacePointer surface_;
    int width_;
    int height_;
};

}  // namespace bitmap
