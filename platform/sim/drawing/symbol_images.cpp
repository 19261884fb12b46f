// The system's symbol images and their configurations.
#include "platform/sim/control/faults.h"
#include "platform/sim/drawing/drawing_calls.h"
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

mac::NSImageSymbolConfigurationRef newSymbolConfiguration(double pointSize, mac::NSFontWeight weight) {
    auto* configuration = new SymbolConfiguration({pointSize, weight});
    configuration->autorelease();
    return handle<mac::NSImageSymbolConfigurationRef>(configuration);
}

mac::NSImageRef newSymbolImage(mac::NSStringRef name, mac::NSStringRef description) {
    const std::string symbol = utf8Of(name);
    if (faultActive(Fault::symbolImages) || !isKnownSymbol(symbol)) {
        return nullptr;
    }
    auto* image = new Image;
    image->symbolName = symbol;
    image->size = symbolSize(defaultSymbolPointSize);
    // Symbols are drawn by their shape alone, like every template image.
    image->isTemplate = true;
    image->accessibilityDescription = utf8Of(description);
    image->autorelease();
    return handle<mac::NSImageRef>(image);
}

mac::NSImageRef newConfiguredImage(mac::NSImageRef image, mac::NSImageSymbolConfigurationRef configuration) {
    if (image == nullptr) {
        return nullptr;
    }
    const Image* source = imageFrom(image);
    // A copy of its own: the original and the configuration may go.
    auto* copy = new Image;
    copy->size = source->size;
    copy->flipped = source->flipped;
    copy->isTemplate = source->isTemplate;
    copy->accessibilityDescription = source->accessibilityDescription;
    copy->drawingHandler = source->drawingHandler;
    copy->symbolName = source->symbolName;
    copy->symbolStyle = source->symbolStyle;
    if (configuration != nullptr && !copy->symbolName.empty()) {
        const SymbolStyle style =
            as<SymbolConfiguration>(configuration, Kind::symbolConfiguration)->style;
        copy->symbolStyle = style;
        copy->size = symbolSize(style.pointSize);
    }
    copy->autorelease();
    return handle<mac::NSImageRef>(copy);
}

}  // namespace sim
