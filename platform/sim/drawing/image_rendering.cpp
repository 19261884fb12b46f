// Producing an image's content: into another context, onto a surface of its
// own, or into a PNG file.
#include <cmath>

#include "platform/sim/drawing/graphics_context.h"
#include "platform/sim/drawing/image.h"
#include "platform/sim/drawing/mouse_symbol_artwork.h"

namespace sim {

void drawImageContent(Image& image, cairo_t* cr, bool outerFlipped, mac::NSRect rect,
                      std::vector<DrawingRecord>* records, bool* handlerResult) {
    if (handlerResult != nullptr) {
        *handlerResult = false;
    }
    if (image.size.width <= 0.0 || image.size.height <= 0.0) {
        return;
    }
    cairo_save(cr);
    // The image's own space, mapped onto the rectangle.
    cairo_translate(cr, rect.origin.x, rect.origin.y);
    cairo_scale(cr, rect.size.width / image.size.width, rect.size.height / image.size.height);
    if (image.flipped != outerFlipped) {
        cairo_translate(cr, 0.0, image.size.height);
        cairo_scale(cr, 1.0, -1.0);
    }
    cairo_new_path(cr);
    cairo_rectangle(cr, 0.0, 0.0, image.size.width, image.size.height);
    cairo_clip(cr);
    // The content is made on a surface of its own (clearing in it clears
    // nothing of what lies below) and then composited over.
    cairo_push_group(cr);
    if (image.drawingHandler) {
        GraphicsContext context;
        context.cr = cr;
        context.flipped = image.flipped;
        context.records = records;
        CurrentGraphicsContext current(context);
        // One turn of drawing: what it autoreleases goes when it ends.
        mac::AutoreleasePool pool;
        // The handler draws in the image's own space, whatever the destination.
        const bool result = image.drawingHandler({{0.0, 0.0}, image.size});
        if (handlerResult != nullptr) {
            *handlerResult = result;
        }
    } else if (!image.symbolName.empty()) {
        cairo_scale(cr, image.size.width / symbolArtworkWidth, image.size.height / symbolArtworkHeight);
        const mac::NSFontWeight weight =
            image.symbolStyle ? image.symbolStyle->weight : mac::NSFontWeightRegular;
        drawSymbolArtwork(cr, image.symbolName, weight);
    }
    cairo_pop_group_to_source(cr);
    cairo_paint(cr);
    cairo_restore(cr);
}

namespace {

// A transparent surface whose user space is the image's, y upwards, at
// `scale` pixels a point.
cairo_surface_t* surfaceFor(const Image& image, double scale, cairo_t** cr) {
    const int width = static_cast<int>(std::ceil(image.size.width * scale));
    const int height = static_cast<int>(std::ceil(image.size.height * scale));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width > 0 ? width : 0,
                                                          height > 0 ? height : 0);
    *cr = cairo_create(surface);
    cairo_translate(*cr, 0.0, image.size.height * scale);
    cairo_scale(*cr, scale, -scale);
    return surface;
}

bool usableScale(double scale) { return std::isfinite(scale) && scale > 0.0; }

}  // namespace

RecordedDrawing recordDrawing(mac::NSImageRef handle, mac::NSRect dst) {
    RecordedDrawing drawing;
    if (handle == nullptr) {
        return drawing;
    }
    Image& image = *imageFrom(handle);
    cairo_t* cr = nullptr;
    cairo_surface_t* surface = surfaceFor(image, 1.0, &cr);
    if (image.drawingHandler) {
        GraphicsContext context;
        context.cr = cr;
        context.flipped = image.flipped;
        if (image.flipped) {
            cairo_translate(cr, 0.0, image.size.height);
            cairo_scale(cr, 1.0, -1.0);
        }
        context.records = &drawing.ops;
        CurrentGraphicsContext current(context);
        mac::AutoreleasePool pool;
        drawing.handlerResult = image.drawingHandler(dst);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return drawing;
}

cairo_surface_t* renderImage(mac::NSImageRef handle, double scale) {
    if (handle == nullptr || !usableScale(scale)) {
        return nullptr;
    }
    Image& image = *imageFrom(handle);
    cairo_t* cr = nullptr;
    cairo_surface_t* surface = surfaceFor(image, scale, &cr);
    drawImageContent(image, cr, false, {{0.0, 0.0}, image.size}, nullptr, nullptr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    return surface;
}

bool writeImagePNG(mac::NSImageRef image, const std::string& path, double scale, std::string* error) {
    auto fail = [error](std::string message) {
        if (error != nullptr) {
            *error = std::move(message);
        }
        return false;
    };
    if (image == nullptr) {
        return fail(path + ": no image to write");
    }
    if (!usableScale(scale)) {
        return fail(path + ": the scale must be a positive number of pixels a point");
    }
    cairo_surface_t* surface = renderImage(image, scale);
    const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        return fail(path + ": cannot write the PNG file: " + cairo_status_to_string(status));
    }
    return true;
}

}  // namespace sim
