// The status icon as the platform draws it: each state's icon, built by the
// agent's own code from the platform's symbol images and drawing
// primitives, rendered into a bitmap at two pixels a point, as on a Retina
// menu bar. Where the picture is fixed by the icon's own drawing (the
// cleared strip, the dividers, the clip of the right button) the case holds
// on every platform; what lies under the mouse's outline is the platform's
// artwork, so those probes are only a Mac's to settle.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "agent/status_icon.h"
#include "platform/bitmap.h"
#include "tests/platform/contract/contract_test.h"
#include "tests/support/status_icon_probes.h"

namespace contract {
namespace {

using halvorin::testing::kStatusIconProbes;
using halvorin::testing::StatusIconProbe;

constexpr int kScale = 2;
constexpr double kWidth = 16.0;
constexpr double kHeight = 21.0;

class DrawingTest : public ContractTest {
protected:
    // The icon for that state, rendered at kScale pixels a point.
    std::unique_ptr<bitmap::Bitmap> rendered(bool tapActive) {
        std::string error;
        auto pixels = bitmap::Bitmap::create(static_cast<int>(kWidth) * kScale,
                                             static_cast<int>(kHeight) * kScale, error);
        EXPECT_NE(pixels, nullptr) << error;
        if (pixels == nullptr) return nullptr;
        const mac::NSImageRef icon = halvorin::statusIconForState(tapActive);
        EXPECT_NE(icon, nullptr);
        pixels->drawImage(icon, mac::NSRect{{0.0, 0.0}, {kWidth * kScale, kHeight * kScale}});
        return pixels;
    }
};

// The alpha of the pixel under a point of the icon's own coordinates.
int alphaAt(const bitmap::Bitmap& pixels, double x, double y) {
    return pixels.pixelAt(static_cast<int>(std::floor(x * kScale)), static_cast<int>(std::floor(y * kScale))).alpha;
}

TEST_F(DrawingTest, TheStripIsClearAndTheDividersSolidInBothStates) {
    for (bool tapActive : {false, true}) {
        SCOPED_TRACE(tapActive ? "active" : "inactive");
        const auto pixels = rendered(tapActive);
        ASSERT_NE(pixels, nullptr);
        ASSERT_EQ(pixels->width(), 32);
        ASSERT_EQ(pixels->height(), 42);
        // Whatever the outline drew in the strip is cleared; the dividers
        // cover their middle pixels wholly.
        for (const StatusIconProbe& probe : halvorin::testing::stripAndDividerProbes()) {
            const bool covered = tapActive ? probe.activeCovered : probe.inactiveCovered;
            EXPECT_EQ(alphaAt(*pixels, probe.x, probe.y), covered ? 255 : 0)
                << probe.where << " at " << probe.x << "," << probe.y;
        }
    }
}

TEST_F(DrawingTest, OnlyTheActiveIconHasItsRightButtonSolid) {
    const auto inactive = rendered(false);
    const auto active = rendered(true);
    ASSERT_NE(inactive, nullptr);
    ASSERT_NE(active, nullptr);
    const char* const artwork =
        "the pixel lies under the system symbol's own artwork (computermouse, computermouse.fill), "
        "which the simulator draws with a stand-in of its own";
    for (const StatusIconProbe& probe : kStatusIconProbes) {
        SCOPED_TRACE(caseNote(probe.where, probe.underArtwork ? artwork : nullptr));
        EXPECT_EQ(alphaAt(*inactive, probe.x, probe.y), probe.inactiveCovered ? 255 : 0);
        EXPECT_EQ(alphaAt(*active, probe.x, probe.y), probe.activeCovered ? 255 : 0);
    }
}

TEST_F(DrawingTest, TheTwoStatesDifferOnlyInsideTheFillsClip) {
    // Whatever the artwork, the active icon is the inactive one plus the
    // fill clipped to x 9.6 to 16, y 14.2 to 21: outside that rectangle
    // (with a pixel's margin for its edges' anti-aliasing) not one pixel
    // differs.
    const auto inactive = rendered(false);
    const auto active = rendered(true);
    ASSERT_NE(inactive, nullptr);
    ASSERT_NE(active, nullptr);
    const int clipLeft = static_cast<int>(std::floor(9.6 * kScale)) - 1;
    const int clipBottom = static_cast<int>(std::floor(14.2 * kScale)) - 1;
    int differing = 0;
    for (int y = 0; y < active->height(); ++y) {
        for (int x = 0; x < active->width(); ++x) {
            if (x >= clipLeft && y >= clipBottom) continue;
            if (!(active->pixelAt(x, y) == inactive->pixelAt(x, y))) {
                ++differing;
                ADD_FAILURE() << "pixel " << x << "," << y << " differs outside the fill's clip";
                if (differing > 5) return;
            }
        }
    }
}

}  // namespace
}  // namespace contract
