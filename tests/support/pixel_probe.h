// Reading back what a drawing left on a surface.
#pragma once

#include <cairo.h>

#include <cmath>
#include <cstdint>

namespace halvorin::testing {

// The alpha (0 to 255) of the pixel under a point given in the image's own
// coordinates (y upwards), on a surface rendered at `scale`.
inline int alphaAt(cairo_surface_t* surface, double scale, double x, double y) {
    const int height = cairo_image_surface_get_height(surface);
    const int column = static_cast<int>(std::floor(x * scale));
    const int row = height - 1 - static_cast<int>(std::floor(y * scale));
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // ARGB32 in native byte order: alpha is the word's top byte.
    const auto* pixel = reinterpret_cast<const std::uint32_t*>(data + row * stride) + column;
    return static_cast<int>(*pixel >> 24);
}

}  // namespace halvorin::testing
