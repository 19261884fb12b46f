// The off-screen bitmap over Cairo: an ARGB32 surface whose user space is
// the bitmap's pixels with y upwards. Images are drawn by the simulated
// AppKit's own image drawing, so a bitmap shows what the status bar would.
#include "platform/bitmap.h"

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <numbers>

#include "platform/sim/control/atomic_file.h"
#include "platform/sim/drawing/image.h"

namespace bitmap {

struct Bitmap::Surface {
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    int height = 0;

    ~Surface() {
        if (cr != nullptr) cairo_destroy(cr);
        if (surface != nullptr) cairo_surface_destroy(surface);
    }
};

namespace {

void setSource(cairo_t* cr, Colour colour) {
    cairo_set_source_rgba(cr, colour.red, colour.green, colour.blue, colour.alpha);
}

void roundedRectPath(cairo_t* cr, mac::NSRect rect, double radius) {
    const double x = rect.origin.x, y = rect.origin.y;
    const double w = rect.size.width, h = rect.size.height;
    const double r = std::clamp(radius, 0.0, std::min(w, h) / 2.0);
    constexpr double quarter = std::numbers::pi / 2.0;
    cairo_new_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -quarter, 0.0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0.0, quarter);
    cairo_arc(cr, x + r, y + h - r, r, quarter, 2.0 * quarter);
    cairo_arc(cr, x + r, y + r, r, 2.0 * quarter, 3.0 * quarter);
    cairo_close_path(cr);
}

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* bytes = static_cast<std::string*>(closure);
    bytes->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

void Bitmap::SurfaceDeleter::operator()(Surface* surface) const { delete surface; }

Bitmap::SurfacePointer Bitmap::newSurface(int width, int height, std::string& error) {
    SurfacePointer surface(new Surface);
    surface->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    surface->cr = cairo_create(surface->surface);
    if (cairo_status(surface->cr) != CAIRO_STATUS_SUCCESS) {
        error = std::string("cannot make a bitmap: ") + cairo_status_to_string(cairo_status(surface->cr));
        return nullptr;
    }
    surface->height = height;
    cairo_translate(surface->cr, 0.0, height);
    cairo_scale(surface->cr, 1.0, -1.0);
    return surface;
}

void Bitmap::fillRoundedRect(mac::NSRect rect, double cornerRadius, Colour bottom, Colour top) {
    cairo_t* cr = surface_->cr;
    cairo_pattern_t* gradient =
        cairo_pattern_create_linear(0.0, rect.origin.y, 0.0, rect.origin.y + rect.size.height);
    cairo_pattern_add_color_stop_rgba(gradient, 0.0, bottom.red, bottom.green, bottom.blue, bottom.alpha);
    cairo_pattern_add_color_stop_rgba(gradient, 1.0, top.red, top.green, top.blue, top.alpha);
    roundedRectPath(cr, rect, cornerRadius);
    cairo_set_source(cr, gradient);
    cairo_fill(cr);
    cairo_pattern_destroy(gradient);
}

void Bitmap::drawImage(mac::NSImageRef image, mac::NSRect rect) {
    if (image == nullptr) return;
    // As the simulated AppKit draws an image: its content made on a layer of
    // its own, then composited. Not flipped: the bitmap's space runs upwards.
    sim::drawImageContent(*sim::imageFrom(image), surface_->cr, false, rect, nullptr, nullptr);
}

void Bitmap::drawTemplateImage(mac::NSImageRef image, mac::NSRect rect, Colour colour) {
    if (image == nullptr) return;
    cairo_t* cr = surface_->cr;
    // The image's content as a mask for the colour.
    cairo_push_group(cr);
    sim::drawImageContent(*sim::imageFrom(image), cr, false, rect, nullptr, nullptr);
    cairo_pattern_t* coverage = cairo_pop_group(cr);
    setSource(cr, colour);
    cairo_mask(cr, coverage);
    cairo_pattern_destroy(coverage);
}

Pixel Bitmap::premultipliedPixelAt(int x, int y) const {
    cairo_surface_flush(surface_->surface);
    const unsigned char* data = cairo_image_surface_get_data(surface_->surface);
    const int stride = cairo_image_surface_get_stride(surface_->surface);
    const int row = surface_->height - 1 - y;
    // ARGB32: a native-endian word, alpha in the top byte.
    const std::uint32_t word = reinterpret_cast<const std::uint32_t*>(data + row * stride)[x];
    return Pixel{static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 8),
                 static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 24)};
}

bool Bitmap::writePNG(const std::string& path, std::string& error) const {
    cairo_surface_flush(surface_->surface);
    std::string png;
    const cairo_status_t status = cairo_surface_write_to_png_stream(surface_->surface, appendBytes, &png);
    if (status != CAIRO_STATUS_SUCCESS) {
        error = path + ": cannot encode the PNG image: " + cairo_status_to_string(status);
        return false;
    }
    std::string reason;
    if (!sim::disk::replaceFileAtomically(path, png, reason)) {
        error = path + ": cannot write the PNG file: " + reason;
        return false;
    }
    return true;
}

}  // namespace bitmap
