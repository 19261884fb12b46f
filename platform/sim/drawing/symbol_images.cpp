// The system's symbol images and their configurations.
#include "platform/sim/control/faults.h"
#include "platform/sim/drawing/image.h"
#include "platform/sim/drawing/mouse_symbol_artwork.h"
#include "platform/sim/control/string.h"

namespace sim {

namespace {

// A symbol's size in points follows its point size; unconfigured symbols
// are at the system font's size.
constexpr double defaultSymbolPointSize = 13.0;
constexpr double artworkPointSize = 17.0;

mac::NSSize symbolSize(double pointSize) {
    const double scale = pointSize / artworkPointSize;
    return {symbolArtworkWidth * scale, symbolArtworkHeight * scale};
}

}  // namespace

}  // namespace sim

namespace mac {

NSImageSymbolConfigurationRef configurationWithPointSize(double pointSize, NSFontWeight weight) {
    auto* configuration = new sim::SymbolConfiguration({pointSize, weight});
    configuration->autorelease();
    return sim::handle<NSImageSymbolConfigurationRef>(configuration);
}

NSImageRef imageWithSystemSymbolName(NSStringRef name, NSStringRef description) {
    const std::string symbol = sim::utf8Of(name);
    if (sim::faultActive(sim::Fault::symbolImages) || !sim::isKnownSymbol(symbol)) {
        return nullptr;
    }
    auto* image = new sim::Image;
    image->symbolName = symbol;
    image->size = sim::symbolSize(sim::defaultSymbolPointSize);
    // Symbols are drawn by their shape alone, like every template image.
    image->isTemplate = true;
    image->accessibilityDescription = sim::utf8Of(description);
    image->autorelease();
    return sim::handle<NSImageRef>(image);
}

NSImageRef imageWithSymbolConfiguration(NSImageRef image, NSImageSymbolConfigurationRef configuration) {
    if (image == nullptr) {
        return nullptr;
    }
    const sim::Image* source = sim::imageFrom(image);
    // A copy of its own: the original and the configuration may go.
    auto* copy = new sim::Image;
    copy->size = source->size;
    copy->flipped = source->flipped;
    copy->isTemplate = source->isTemplate;
    copy->accessibilityDescription = source->accessibilityDescription;
    copy->drawingHandler = source->drawingHandler;
    copy->symbolName = source->symbolName;
    copy->symbolStyle = source->symbolStyle;
    if (configuration != nullptr && !copy->symbolName.empty()) {
        const sim::SymbolStyle style =
            sim::as<sim::SymbolConfiguration>(configuration, sim::Kind::symbolConfiguration)->style;
        copy->symbolStyle = style;
        copy->size = sim::symbolSize(style.pointSize);
    }
    copy->autorelease();
    return sim::handle<NSImageRef>(copy);
}

}  // namespace mac
