// The off-screen bitmap: its size limits, its coordinates, its shapes and
// images, what it reads back and what it writes. Only the interface of
// platform/bitmap.h and the seam are used, so these hold for every layer.
#include <fstream>
#include <stdexcept>
#include <string>

#include "platform/bitmap.h"
#include "tests/support/temporary_directory.h"
#include "tests/icon/icon_test_support.h"

namespace halvorin::testing {
namespace {

using bitmap::Bitmap;
using bitmap::Colour;
using bitmap::Pixel;

constexpr Colour kRed{1.0, 0.0, 0.0, 1.0};
constexpr Colour kBlue{0.0, 0.0, 1.0, 1.0};
constexpr Pixel kTransparent{0, 0, 0, 0};

// Records a failure with the reason but still returns null, so each test asserts on the result
// before using it.
std::unique_ptr<Bitmap> makeBitmap(int width, int height) {
    std::string error;
    auto made = Bitmap::create(width, height, error);
    EXPECT_NE(made, nullptr) << error;
    return made;
}

using BitmapTest = IconTest;

TEST_F(BitmapTest, StartsTransparentAtItsSize) {
    // The sides differ, so a bitmap that swapped width and height would be noticed.
    const auto canvas = makeBitmap(7, 3);
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->width(), 7);
    EXPECT_EQ(canvas->height(), 3);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 7; ++x) {
            EXPECT_EQ(canvas->pixelAt(x, y), kTransparent) << x << "," << y;
        }
    }
}

TEST_F(BitmapTest, RefusesSidesOutsideTheLimitsAndSaysWhichSize) {
    const struct {
        int width, height;
        const char* says;
    } cases[] = {
        {0, 5, "0 x 5"},
        {5, 0, "5 x 0"},
        {-1, 5, "-1 x 5"},
        {Bitmap::kMaxSide + 1, 1, "4097 x 1"},
        {1, Bitmap::kMaxSide + 1, "1 x 4097"},
    };
    // The texts spell out the limits, 4097 being kMaxSide + 1, so a new kMaxSide means new texts
    // here too. Each side is tried on its own with the other one valid, which shows that both are
    // checked.
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(Bitmap::create(c.width, c.height, error), nullptr) << c.says;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_NE(error.find("from 1 to 4096"), std::string::npos) << error;
    }
    std::string error;
    // The limit itself is allowed. The other side is 1 to keep the bitmap small.
    EXPECT_NE(Bitmap::create(Bitmap::kMaxSide, 1, error), nullptr) << error;
}

TEST_F(BitmapTest, ReadingOutsideThrowsAndNamesThePixel) {
    const auto canvas = makeBitmap(4, 2);
    ASSERT_NE(canvas, nullptr);
    const struct {
        int x, y;
        const char* says;
    } cases[] = {{-1, 0, "(-1, 0)"}, {4, 0, "(4, 0)"}, {0, 2, "(0, 2)"}, {0, -1, "(0, -1)"}};
    // Each case is the first coordinate beyond one edge: a bitmap of 4 x 2 has x from 0 to 3 and y
    // from 0 to 1.
    for (const auto& c : cases) {
        try {
            canvas->pixelAt(c.x, c.y);
            // Reached only when nothing was thrown. An exception of another type passes the
            // handler below and fails the test through GoogleTest.
            ADD_FAILURE() << c.says << " was read";
        } catch (const std::out_of_range& error) {
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find("4 x 2"), std::string::npos) << error.what();
        }
    }
}

TEST_F(BitmapTest, RoundedRectangleRunsFromBottomColourUpToTopColourWithRoundCorners) {
    const auto canvas = makeBitmap(100, 100);
    ASSERT_NE(canvas, nullptr);
    // The rectangle spans 10 to 90 on both axes, so pixels 10 to 89 lie inside it and 9 and 90 are
    // the first ones outside.
    canvas->fillRoundedRect({{10.0, 10.0}, {80.0, 80.0}}, 20.0, kRed, kBlue);

    // y counts upwards: the lowest row inside is nearly all bottom colour.
    const Pixel low = canvas->pixelAt(50, 10);
    const Pixel high = canvas->pixelAt(50, 89);
    EXPECT_EQ(low.alpha, 255);
    EXPECT_EQ(high.alpha, 255);
    // The centre of row 10 is half a pixel into a gradient of 80, so blue is about 255 * 0.5 / 80
    // = 1.6 and red about 253. The limits leave room for rounding in different drawing layers.
    EXPECT_GT(low.red, 245);
    EXPECT_LT(low.blue, 10);
    EXPECT_GT(high.blue, 245);
    EXPECT_LT(high.red, 10);
    const Pixel middle = canvas->pixelAt(50, 49);
    // The centre of row 49 is 39.5 / 80 of the way up, which gives red about 129 and blue about
    // 126.
    EXPECT_NEAR(middle.red, 128, 4);
    EXPECT_NEAR(middle.blue, 128, 4);

    // The corners are cut, the straight edges are not; outside is untouched.
    for (const auto& [x, y] : {std::pair{10, 10}, {89, 10}, {10, 89}, {89, 89}}) {
        // The arc at the lower left has its centre at (30, 30) and radius 20. Even the nearest
        // point of pixel (10, 10), which is (11, 11), is about 26.9 away, so the pixel is
        // untouched and not merely faint.
        EXPECT_EQ(canvas->pixelAt(x, y).alpha, 0) << "corner " << x << "," << y;
    }
    // The edge falls exactly on a pixel boundary, so the outermost pixel is fully covered and its
    // neighbour not at all.
    EXPECT_EQ(canvas->pixelAt(10, 50).alpha, 255);
    EXPECT_EQ(canvas->pixelAt(50, 89).alpha, 255);
    EXPECT_EQ(canvas->pixelAt(9, 50), kTransparent);
    EXPECT_EQ(canvas->pixelAt(50, 90), kTransparent);
}

TEST_F(BitmapTest, ReadsBackColourWithoutItsAlphaPremultiplied) {
    const auto canvas = makeBitmap(8, 8);
    ASSERT_NE(canvas, nullptr);
    // Equal colours at both ends make the fill flat, and radius 0 leaves the corners square.
    canvas->fillRoundedRect({{0.0, 0.0}, {8.0, 8.0}}, 0.0, {1.0, 0.5, 0.0, 0.5}, {1.0, 0.5, 0.0, 0.5});
    const Pixel pixel = canvas->pixelAt(4, 4);
    EXPECT_NEAR(pixel.alpha, 128, 1);
    EXPECT_NEAR(pixel.red, 255, 1);
    // With alpha at one half, a premultiplied green is stored as about 64 and doubled on reading.
    // The doubling doubles the rounding error too, hence the wider tolerance than for red.
    EXPECT_NEAR(pixel.green, 128, 2);
    EXPECT_EQ(pixel.blue, 0);
}

// The status icon at 3 pixels a point, into the bitmap's lower-left corner.
constexpr double kScale = 3.0;
// 16 * 3 by 21 * 3 is 48 x 63, the size of the bitmaps that the next two tests make.
constexpr mac::NSRect kIconRect{{0.0, 0.0}, {16.0 * kScale, 21.0 * kScale}};

// The cast drops the fraction, which equals rounding down because the probed points are not
// negative: x 1.6 becomes 4.8 and so pixel 4.
Pixel atPoint(const Bitmap& canvas, double x, double y) {
    return canvas.pixelAt(static_cast<int>(x * kScale), static_cast<int>(y * kScale));
}

TEST_F(BitmapTest, ImageIsDrawnInItsOwnColoursAndClearsOnlyWithinItself) {
    const auto canvas = makeBitmap(48, 63);
    ASSERT_NE(canvas, nullptr);
    // An opaque ground under the whole icon makes a hole visible: clearing that reached the canvas
    // would leave a transparent pixel where blue is expected.
    canvas->fillRoundedRect(kIconRect, 0.0, kBlue, kBlue);
    canvas->drawImage(statusIconForState(true), kIconRect);

    const Pixel black{0, 0, 0, 255};
    const Pixel blue{0, 0, 255, 255};
    // What the icon covers is in its own black; the rest, the strip its
    // drawing clears among it, shows the blue below: the clearing acts in
    // the icon, not on what lies under it.
    for (const StatusIconProbe& probe : kStatusIconProbes) {
        EXPECT_EQ(atPoint(*canvas, probe.x, probe.y), probe.activeCovered ? black : blue) << probe.where;
    }
}

TEST_F(BitmapTest, TemplateImageShowsOnlyItsCoverageInTheColourGiven) {
    const auto canvas = makeBitmap(48, 63);
    ASSERT_NE(canvas, nullptr);
    // Green occurs neither in the icon's own black nor in the empty canvas, so a covered pixel can
    // only have taken it from the colour given.
    canvas->drawTemplateImage(statusIconForState(false), kIconRect, {0.0, 1.0, 0.0, 1.0});

    const Pixel green{0, 255, 0, 255};
    for (const StatusIconProbe& probe : kStatusIconProbes) {
        EXPECT_EQ(atPoint(*canvas, probe.x, probe.y), probe.inactiveCovered ? green : kTransparent) << probe.where;
    }
}

TEST_F(BitmapTest, ImageIsScaledIntoItsRectangleAndNothingOutside) {
    const auto canvas = makeBitmap(100, 100);
    ASSERT_NE(canvas, nullptr);
    // Twice as wide as high: the icon is stretched, as drawInRect does.
    const mac::NSRect rect{{20.0, 30.0}, {32.0, 21.0}};
    // The 16 points across fill 32 pixels and the 21 points up fill 21, so x doubles and y stays:
    // point (1.6, 8) lands in pixel (3, 8) of the rectangle and (11.8, 16) in (23, 16).
    canvas->drawTemplateImage(statusIconForState(true), rect, kRed);
    // Outline at the left side (1.6, 8) and the right button (11.8, 16).
    EXPECT_EQ(canvas->pixelAt(20 + 3, 30 + 8).alpha, 255);
    EXPECT_EQ(canvas->pixelAt(20 + 23, 30 + 16).alpha, 255);
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            const bool inside = x >= 20 && x < 52 && y >= 30 && y < 51;
            if (!inside) {
                // ASSERT stops at the first stray pixel; EXPECT could report thousands of them.
                ASSERT_EQ(canvas->pixelAt(x, y), kTransparent) << x << "," << y;
            }
        }
    }
}

TEST_F(BitmapTest, NullImageDrawsNothing) {
    const auto canvas = makeBitmap(10, 10);
    ASSERT_NE(canvas, nullptr);
    // A null image is allowed and leaves the canvas alone, both in its own colours and as a
    // template.
    canvas->drawImage(nullptr, {{0.0, 0.0}, {10.0, 10.0}});
    canvas->drawTemplateImage(nullptr, {{0.0, 0.0}, {10.0, 10.0}}, kRed);
    EXPECT_EQ(canvas->pixelAt(5, 5), kTransparent);
}

class BitmapFiles : public IconTest {
protected:
    TemporaryDirectory directory_{"bitmap"};
};

TEST_F(BitmapFiles, WritesAPNGFileOrSaysWhereAndWhyNot) {
    const auto canvas = makeBitmap(4, 4);
    ASSERT_NE(canvas, nullptr);
    std::string error;
    const std::string path = directory_.path() + "/out.png";
    ASSERT_TRUE(canvas->writePNG(path, error)) << error;
    // Binary mode matters, because the signature holds a carriage return and line feeds that a
    // text mode may translate.
    std::ifstream file(path, std::ios::binary);
    char signature[8] = {};
    file.read(signature, sizeof signature);
    // The array starts zeroed, so a file shorter than eight bytes fails the comparison too.
    EXPECT_EQ(std::string(signature, sizeof signature), std::string("\x89PNG\r\n\x1a\n", 8));

    const std::string missing = directory_.path() + "/no-such-directory/out.png";
    EXPECT_FALSE(canvas->writePNG(missing, error));
    // The whole path has to appear in the message, not only the file name.
    EXPECT_NE(error.find(missing), std::string::npos) << error;
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
}

}  // namespace
}  // namespace halvorin::testing
