#include "agent/status_icon.h"

namespace halvorin {

std::array<mac::NSImageRef, 2> statusIconCache = {nullptr, nullptr};

namespace {

constexpr mac::NSRect wholeIcon{{0.0, 0.0}, {16.0, 21.0}};
// Erases the symbol's own centre line between the two dividers.
constexpr mac::NSRect clearedStrip{{7.3, 14.0}, {1.4, 3.7}};
constexpr mac::NSPoint leftDividerFrom{6.3, 14.0};
constexpr mac::NSPoint leftDividerTo{6.3, 18.0};
constexpr mac::NSPoint rightDividerFrom{9.6, 14.0};
constexpr mac::NSPoint rightDividerTo{9.6, 18.0};
constexpr double dividerWidth = 1.1;
// The right-hand button area, up to the icon's top right corner.
constexpr mac::NSRect rightButton{{9.6, 14.2}, {6.4, 6.8}};
constexpr double symbolPointSize = 17.0;

// The configured copy of a system symbol; null when the system has none.
mac::NSImageRef configuredSymbol(mac::NSStringRef name,
                                 mac::NSImageSymbolConfigurationRef configuration) {
    return mac::imageWithSymbolConfiguration(mac::imageWithSystemSymbolName(name, nullptr),
                                             configuration);
}

// Builds the icon into its slot; leaves the slot empty if the image cannot
// be made. Everything the build obtains for itself is autoreleased and goes
// with the caller's pool; the handler and the cache keep their own.
void buildStatusIcon(bool tapActive) {
    static const mac::NSStringRef outlineName = mac::constantString(kOutlineMouseSymbol);
    static const mac::NSStringRef filledName = mac::constantString(kFilledMouseSymbol);
    static const mac::NSStringRef description = mac::constantString("Three-button CadMouse");

    mac::NSImageSymbolConfigurationRef configuration =
        mac::configurationWithPointSize(symbolPointSize, mac::NSFontWeightRegular);
    mac::NSImageRef outline = configuredSymbol(outlineName, configuration);
    mac::NSImageRef filled = configuredSymbol(filledName, configuration);

    mac::NSImageDrawingHandler handler =
        [outline = mac::Strong<mac::NSImageRef>::retain(outline),
         filled = mac::Strong<mac::NSImageRef>::retain(filled), tapActive](mac::NSRect dstRect) {
            return drawStatusIcon(outline.get(), filled.get(), tapActive, dstRect);
        };
    mac::NSImageRef icon = mac::imageWithSize(wholeIcon.size, false, std::move(handler));
    if (icon == nullptr) {
        return;
    }
    mac::NSImageRef& slot = statusIconCache[tapActive ? 1 : 0];
    mac::CFRetain(icon);
    slot = icon;
    mac::setTemplate(slot, true);
    mac::setAccessibilityDescription(slot, description);
}

}  // namespace

mac::NSImageRef statusIconForState(bool tapActive) {
    if (statusIconCache[tapActive ? 1 : 0] == nullptr) {
        buildStatusIcon(tapActive);
    }
    return statusIconCache[tapActive ? 1 : 0];
}

bool drawStatusIcon(mac::NSImageRef outline, mac::NSImageRef filled, bool tapActive,
                    mac::NSRect /*dstRect*/) {
    mac::drawInRect(outline, wholeIcon);
    mac::NSRectFillUsingOperation(clearedStrip, mac::NSCompositingOperationClear);
    mac::set(mac::blackColor());

    mac::NSBezierPathRef dividers = mac::bezierPath();
    mac::moveToPoint(dividers, leftDividerFrom);
    mac::lineToPoint(dividers, leftDividerTo);
    mac::moveToPoint(dividers, rightDividerFrom);
    mac::lineToPoint(dividers, rightDividerTo);
    mac::setLineWidth(dividers, dividerWidth);
    mac::stroke(dividers);

    if (tapActive) {
        mac::saveGraphicsState();
        mac::NSRectClip(rightButton);
        mac::drawInRect(filled, wholeIcon);
        mac::restoreGraphicsState();
    }
    // The path is autoreleased: it goes with the pool the platform draws in.
    return true;
}

}  // namespace halvorin
