// Halvorin.app's icon at every size of its icon set: the tile, the mouse of
// the status icon in its active state, and the files iconutil reads.
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "appicon/app_icon.h"
#include "appicon/iconset.h"
#include "platform/sim/control/faults.h"
#include "tests/support/temporary_directory.h"
#include "tests/icon/icon_test_support.h"

namespace halvorin::testing {
namespace {

using bitmap::Bitmap;
using bitmap::Pixel;

// Compared for exact equality, alpha included, so a probe passes as covered only when the mouse
// fills its whole pixel; a blended edge pixel would fail.
constexpr Pixel kWhite{255, 255, 255, 255};

// Uses EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and do not
// compile in a function that returns one. The result is null when the bitmap could not be made, so
// callers assert on it; after a failed drawing the canvas still comes back and the failure is
// already recorded.
std::unique_ptr<Bitmap> drawnIcon(int side) {
    std::string error;
    auto canvas = Bitmap::create(side, side, error);
    EXPECT_NE(canvas, nullptr) << error;
    if (canvas != nullptr) {
        EXPECT_TRUE(appicon::drawAppIcon(*canvas, error)) << error;
    }
    return canvas;
}

// The tile alone, for what must show through the mouse.
std::unique_ptr<Bitmap> tileOnly(int side) {
    std::string error;
    auto canvas = Bitmap::create(side, side, error);
    const appicon::AppIconLayout layout = appicon::appIconLayout(side);
    // Takes the rectangle, radius and colours from the same layout and constants as the icon,
    // bottom colour first. The probes compare this tile with the drawn icon pixel for pixel, so a
    // change to how the icon fills its tile has to be matched here.
    canvas->fillRoundedRect(layout.tile, layout.cornerRadius, appicon::kTileBottom, appicon::kTileTop);
    return canvas;
}

// The pixel under a point of the status icon (16 x 21 points, y upwards).
Pixel underStatusIconPoint(const Bitmap& canvas, double x, double y) {
    const mac::NSRect mouse = appicon::appIconLayout(canvas.width()).mouse;
    // Pixels per point. One scale serves both axes because the layout keeps the mouse at 16 to 21,
    // which MouseSitsInsideTheTileAtEverySize checks.
    const double scale = mouse.size.height / 21.0;
    // Rounding down picks the pixel that contains the point: a position of 37.8 lies in pixel 37,
    // which spans 37 to 38.
    return canvas.pixelAt(static_cast<int>(std::floor(mouse.origin.x + x * scale)),
                          static_cast<int>(std::floor(mouse.origin.y + y * scale)));
}

using AppIcon = IconTest;

TEST_F(AppIcon, EverySizeIsATileWithTransparentCorners) {
    for (const appicon::IconsetImage& image : appicon::kIconsetImages) {
        SCOPED_TRACE(image.fileName);
        const auto icon = drawnIcon(image.pixels);
        ASSERT_NE(icon, nullptr);
        const int last = image.pixels - 1;
        EXPECT_EQ(icon->width(), image.pixels);
        EXPECT_EQ(icon->height(), image.pixels);
        // The margin round the tile, and its round corners.
        for (const auto& [x, y] : {std::pair{0, 0}, {last, 0}, {0, last}, {last, last}}) {
            // Only alpha is compared: the colour of a wholly transparent pixel carries no meaning.
            EXPECT_EQ(icon->pixelAt(x, y).alpha, 0) << x << "," << y;
        }
        // A pixel lying wholly between 64 and 128 of 1024 in from a corner:
        // inside the tile's square, outside its round corner.
        const int inset = image.pixels * 128 / 1024 - 1;
        // At 16 pixels the inset is 16 * 128 / 1024 - 1 = 1, and pixel 1 spans 64 to 128 on the
        // scale of 1024. At 1024 pixels it is 127, the last pixel before 128.
        EXPECT_EQ(icon->pixelAt(inset, inset).alpha, 0) << "cut corner";
        // The tile between the mouse and its lower edge: opaque, blue.
        const Pixel tile = icon->pixelAt(image.pixels / 2, image.pixels * 150 / 1024);
        // Integer division sets the row: 2 at 16 pixels, 150 at 1024. Full alpha shows that even
        // in the smallest icon this pixel lies wholly on the tile.
        EXPECT_EQ(tile.alpha, 255);
        // A loose check that holds anywhere in the gradient; the next test compares the actual
        // colours.
        EXPECT_GT(tile.blue, tile.red);
    }
}

TEST_F(AppIcon, TileRunsFromItsBottomColourToItsTopColour) {
    const auto icon = drawnIcon(1024);
    ASSERT_NE(icon, nullptr);
    // Colour components run from 0 to 1 and pixel channels from 0 to 255, hence the factor. The
    // tolerance of 4 is for the gradient, which has already moved a little at the probed rows;
    // alpha gets none.
    auto near = [](Pixel pixel, bitmap::Colour colour) {
        return std::abs(pixel.red - colour.red * 255.0) <= 4 && std::abs(pixel.green - colour.green * 255.0) <= 4 &&
               std::abs(pixel.blue - colour.blue * 255.0) <= 4 && pixel.alpha == 255;
    };
    // Rows 101 and 922 mirror each other, since 1023 - 922 = 101, so both ends of the gradient are
    // probed equally far from the edge of the picture.
    EXPECT_TRUE(near(icon->pixelAt(512, 101), appicon::kTileBottom));
    EXPECT_TRUE(near(icon->pixelAt(512, 922), appicon::kTileTop));
}

TEST_F(AppIcon, MouseIsTheActiveStatusIconInWhiteWithTheTileShowingThrough) {
    // From 128 pixels up the mouse is large enough to probe exactly. What
    // the active status icon covers is white; elsewhere the tile shows
    // through exactly.
    for (const int side : {128, 256, 512, 1024}) {
        const auto icon = drawnIcon(side);
        const auto tile = tileOnly(side);
        ASSERT_NE(icon, nullptr);
        for (const StatusIconProbe& probe : kStatusIconProbes) {
            SCOPED_TRACE(std::to_string(side) + " pixels, " + probe.where);
            const Pixel seen = underStatusIconPoint(*icon, probe.x, probe.y);
            // Uncovered probes are compared with the bare tile at the same pixel, so the gradient
            // matches by row. If the strip cleared in the mouse also cut through the tile, the
            // pixel would be transparent and fail here.
            EXPECT_EQ(seen, probe.activeCovered ? kWhite : underStatusIconPoint(*tile, probe.x, probe.y));
        }
    }
}

TEST_F(AppIcon, MouseSitsInsideTheTileAtEverySize) {
    for (const appicon::IconsetImage& image : appicon::kIconsetImages) {
        const appicon::AppIconLayout layout = appicon::appIconLayout(image.pixels);
        SCOPED_TRACE(image.fileName);
        // Half the corner radius is the least margin on each of the four sides. It scales with the
        // icon, so one rule serves every size.
        EXPECT_GT(layout.mouse.origin.x, layout.tile.origin.x + layout.cornerRadius / 2.0);
        EXPECT_GT(layout.mouse.origin.y, layout.tile.origin.y + layout.cornerRadius / 2.0);
        EXPECT_LT(layout.mouse.origin.x + layout.mouse.size.width,
                  layout.tile.origin.x + layout.tile.size.width - layout.cornerRadius / 2.0);
        EXPECT_LT(layout.mouse.origin.y + layout.mouse.size.height,
                  layout.tile.origin.y + layout.tile.size.height - layout.cornerRadius / 2.0);
        // underStatusIconPoint relies on this ratio; the tolerance only absorbs floating-point
        // rounding.
        EXPECT_NEAR(layout.mouse.size.width / layout.mouse.size.height, 16.0 / 21.0, 1e-9);
    }
}

TEST_F(AppIcon, WithoutAStatusIconNothingIsDrawnAndTheErrorSaysSo) {
    // Set before any drawing, so that the status icon cannot be made. The bitmap itself does not
    // depend on this fault, as the assertion on the canvas shows.
    sim::setFault(sim::Fault::imageCreation, true);
    std::string error;
    const auto canvas = Bitmap::create(64, 64, error);
    ASSERT_NE(canvas, nullptr);
    EXPECT_FALSE(appicon::drawAppIcon(*canvas, error));
    EXPECT_NE(error.find("status icon"), std::string::npos) << error;
    // The centre would be opaque had the tile been filled first, so a failed drawing must leave
    // the canvas as it was.
    EXPECT_EQ(canvas->pixelAt(32, 32).alpha, 0);
}

class Iconset : public IconTest {
protected:
    TemporaryDirectory directory_{"iconset"};
};

TEST_F(Iconset, HoldsEveryImageAtItsSizeAsThePNGOfTheDrawing) {
    // Neither "made" nor the directory inside it exists yet, so writing the set has to create the
    // parent as well.
    const std::string iconset = directory_.path() + "/made/Halvorin.iconset";
    std::string error;
    ASSERT_TRUE(appicon::writeIconset(iconset, error)) << error;

    std::set<std::string> expected, written;
    for (const appicon::IconsetImage& image : appicon::kIconsetImages) expected.insert(image.fileName);
    for (const auto& entry : std::filesystem::directory_iterator(iconset)) {
        written.insert(entry.path().filename().string());
    }
    // Comparing whole sets catches a stray file as well as a missing one.
    EXPECT_EQ(written, expected);

    for (const appicon::IconsetImage& image : appicon::kIconsetImages) {
        SCOPED_TRACE(image.fileName);
        cairo_surface_t* decoded = cairo_image_surface_create_from_png((iconset + "/" + image.fileName).c_str());
        // On failure cairo returns a surface in an error state and not null, so the status is what
        // tells whether the file was decoded.
        ASSERT_EQ(cairo_surface_status(decoded), CAIRO_STATUS_SUCCESS);
        EXPECT_EQ(cairo_image_surface_get_width(decoded), image.pixels);
        EXPECT_EQ(cairo_image_surface_get_height(decoded), image.pixels);
        // The file holds the picture: what the mouse covers is solid, a
        // corner transparent.
        const mac::NSRect mouse = appicon::appIconLayout(image.pixels).mouse;
        const double scale = mouse.size.height / 21.0;
        if (image.pixels >= 128) {
            for (const StatusIconProbe& probe : kStatusIconProbes) {
                if (!probe.activeCovered) continue;
                // Positions are passed as a fraction of the side, with the side as the scale:
                // pixel 64 of 128 becomes 0.5.
                const double x = (mouse.origin.x + probe.x * scale) / image.pixels;
                const double y = (mouse.origin.y + probe.y * scale) / image.pixels;
                EXPECT_EQ(alphaAt(decoded, image.pixels, x, y), 255) << probe.where;
            }
        }
        EXPECT_EQ(alphaAt(decoded, 1.0, 0.0, 0.0), 0);
        cairo_surface_destroy(decoded);
    }
}

TEST_F(Iconset, SaysWhichDirectoryItCannotMake) {
    // A plain file stands where a parent directory is needed. That fails for every user, whereas a
    // directory without write permission would not stop root.
    const std::string blocker = directory_.path() + "/a-file";
    std::FILE* file = std::fopen(blocker.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    std::string error;
    EXPECT_FALSE(appicon::writeIconset(blocker + "/Halvorin.iconset", error));
    EXPECT_NE(error.find(blocker + "/Halvorin.iconset"), std::string::npos) << error;
    EXPECT_NE(error.find("cannot make the directory"), std::string::npos) << error;
}

TEST_F(Iconset, WithoutAStatusIconNamesTheFileItCouldNotDraw) {
    sim::setFault(sim::Fault::imageCreation, true);
    std::string error;
    EXPECT_FALSE(appicon::writeIconset(directory_.path() + "/Halvorin.iconset", error));
    // The message is built in layers: the file, the step that failed, then the reason given by the
    // drawing.
    EXPECT_NE(error.find("icon_16x16.png: cannot draw the icon: the status icon could not be made"),
              std::string::npos)
        << error;
}

}  // namespace
}  // namespace halvorin::testing
