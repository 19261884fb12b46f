// NSImage: images drawn by a handler, their properties, and drawing an
// image into the current graphics context.
#include "platform/sim/control/faults.h"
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

}  // namespace sim

// A message to a null image does nothing, as a message to nil does.
namespace mac {

NSImageRef imageWithSize(NSSize size, bool flipped, NSImageDrawingHandler drawingHandler) {
    if (sim::faultActive(sim::Fault::imageCreation)) {
        return nullptr;
    }
    auto* image = new sim::Image;
    image->size = size;
    image->flipped = flipped;
    image->drawingHandler = std::move(drawingHandler);
    image->autorelease();
    return sim::handle<NSImageRef>(image);
}

void setTemplate(NSImageRef image, bool isTemplate) {
    if (image != nullptr) {
        sim::imageFrom(image)->isTemplate = isTemplate;
    }
}

void setAccessibilityDescription(NSImageRef image, NSStringRef description) {
    if (image != nullptr) {
        sim::imageFrom(image)->accessibilityDescription = sim::utf8Of(description);
    }
}

void drawInRect(NSImageRef image, NSRect rect) {
    sim::GraphicsContext* context = sim::currentGraphicsContext();
    if (image == nullptr || context == nullptr) {
        return;
    }
    sim::Image* source = sim::imageFrom(image);
    sim::DrawingRecord record;
    record.op = sim::DrawingRecord::Op::drawImage;
    record.rect = rect;
    record.imageName = source->symbolName;
    record.symbolStyle = source->symbolStyle;
    sim::recordOperation(*context, std::move(record));
    // What a nested handler draws belongs to that image, not to this context.
    sim::drawImageContent(*source, context->cr, context->flipped, rect, nullptr, nullptr);
}

}  // namespace mac
