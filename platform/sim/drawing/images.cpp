// NSImage: images drawn by a handler, their properties, and drawing an
// image into the current graphics context.
#include "platform/sim/control/faults.h"
#include "platform/sim/drawing/drawing_calls.h"
#include "platform/sim/drawing/graphics_context.h"
#include "platform/sim/drawing/image.h"
#include "platform/sim/control/string.h"

namespace sim {

mac::NSSize imageSize(mac::NSImageRef image) { return imageFrom(image)->size; }
bool imageIsFlipped(mac::NSImageRef image) { return imageFrom(image)->flipped; }
bool imageIsTemplate(mac::NSImageRef image) { return imageFrom(image)->isTemplate; }
std::string imageAccessibilityDescription(mac::NSImageRef image) {
    return imageFrom(image)->accessibilityDescription;
}
std::string imageSymbolName(mac::NSImageRef image) { return imageFrom(image)->symbolName; }
std::optional<SymbolStyle> imageSymbolStyle(mac::NSImageRef image) {
    return imageFrom(image)->symbolStyle;
}

// A message to a null image does nothing, as a message to nil does.

mac::NSImageRef newImage(mac::NSSize size, bool flipped, mac::NSImageDrawingHandler drawingHandler) {
    if (faultActive(Fault::imageCreation)) {
        return nullptr;
    }
    auto* image = new Image;
    image->size = size;
    image->flipped = flipped;
    image->drawingHandler = std::move(drawingHandler);
    image->autorelease();
    return handle<mac::NSImageRef>(image);
}

void setImageTemplate(mac::NSImageRef image, bool isTemplate) {
    if (image != nullptr) {
        imageFrom(image)->isTemplate = isTemplate;
    }
}

void setImageDescription(mac::NSImageRef image, mac::NSStringRef description) {
    if (image != nullptr) {
        imageFrom(image)->accessibilityDescription = utf8Of(description);
    }
}

void drawImageInRect(mac::NSImageRef image, mac::NSRect rect) {
    GraphicsContext* context = currentGraphicsContext();
    if (image == nullptr || context == nullptr) {
        return;
    }
    Image* source = imageFrom(image);
    DrawingRecord record;
    record.op = DrawingRecord::Op::drawImage;
    record.rect = rect;
    record.imageName = source->symbolName;
    record.symbolStyle = source->symbolStyle;
    recordOperation(*context, std::move(record));
    // What a nested handler draws belongs to that image, not to this context.
    drawImageContent(*source, context->cr, context->flipped, rect, nullptr, nullptr);
}

}  // namespace sim
