#include "appicon/app_icon.h"

#include "agent/status_icon.h"

namespace appicon {

namespace {

// The grid of a macOS app icon, in 1024ths of its side: the tile leaves a
// margin of 100 all round and has corners of radius 185.
constexpr double kGrid = 1024.0;
constexpr double kTileMargin = 100.0;
constexpr double kTileCornerRadius = 185.0;
// The mouse's image is this high on the grid, centred on the tile.
constexpr double kMouseHeight = 510.0;
// The status icon's size in points.
constexpr double kStatusIconWidth = 16.0;
constexpr double kStatusIconHeight = 21.0;

}  // namespace

AppIconLayout appIconLayout(int side) {
    const double unit = side / kGrid;
    const double tileSide = (kGrid - 2.0 * kTileMargin) * unit;
    const double mouseHeight = kMouseHeight * unit;
    const double mouseWidth = mouseHeight * kStatusIconWidth / kStatusIconHeight;
    const double centre = side / 2.0;
    return AppIconLayout{
        {{kTileMargin * unit, kTileMargin * unit}, {tileSide, tileSide}},
        kTileCornerRadius * unit,
        {{centre - mouseWidth / 2.0, centre - mouseHeight / 2.0}, {mouseWidth, mouseHeight}},
    };
}

bool drawAppIcon(bitmap::Bitmap& canvas, std::string& error) {
    mac::NSImageRef mouse = halvorin::statusIconForState(true);
    if (mouse == nullptr) {
        error = "the status icon could not be made";
        return false;
    }
    const AppIconLayout layout = appIconLayout(canvas.width());
    canvas.fillRoundedRect(layout.tile, layout.cornerRadius, kTileBottom, kTileTop);
    // A template image, shown as the menu bar shows it: by its coverage.
    canvas.drawTemplateImage(mouse, layout.mouse, kMouseColour);
    return true;
}

}  // namespace appicon
