// What every layer's bitmap shares: the limits on its size and on what may
// be read, and the pixels read back without their alpha premultiplied.
#include "platform/bitmap.h"

#include <algorithm>
#include <stdexcept>

namespace bitmap {

namespace {

std::string size(int width, int height) { return std::to_string(width) + " x " + std::to_string(height); }

}  // namespace

std::unique_ptr<Bitmap> Bitmap::create(int width, int height, std::string& error) {
    if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide) {
        error = "a bitmap of " + size(width, height) + " pixels: each side must be from 1 to " +
                std::to_string(kMaxSide);
        return nullptr;
    }
    SurfacePointer surface = newSurface(width, height, error);
    if (surface == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<Bitmap>(new Bitmap(std::move(surface), width, height));
}

Bitmap::Bitmap(SurfacePointer surface, int width, int height)
    : surface_(std::move(surface)), width_(width), height_(height) {}
Bitmap::~Bitmap() = default;

int Bitmap::width() const { return width_; }
int Bitmap::height() const { return height_; }

Pixel Bitmap::pixelAt(int x, int y) const {
    if (x < 0 || x >= width_ || y < 0 || y >= height_) {
        throw std::out_of_range("pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is outside the " +
                                size(width_, height_) + " bitmap");
    }
    const Pixel stored = premultipliedPixelAt(x, y);
    const unsigned alpha = stored.alpha;
    auto unpremultiply = [alpha](unsigned component) -> std::uint8_t {
        if (alpha == 0) return 0;
        return static_cast<std::uint8_t>(std::min(255u, (component * 255u + alpha / 2u) / alpha));
    };
    return Pixel{unpremultiply(stored.red), unpremultiply(stored.green), unpremultiply(stored.blue), stored.alpha};
}

}  // namespace bitmap
