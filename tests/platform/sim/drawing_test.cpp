// The simulated drawing primitives that the status icon relies on: the
// graphics state and its clip, clearing, coordinates, nested images and
// symbol images.
#include <functional>

#include "agent/drawing.h"
#include "platform/sim/control/drawing.h"
#include "platform/sim/control/faults.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/pixel_probe.h"
#include "tests/support/pool_per_test.h"

namespace halvorin::testing {
namespace {

// Each test draws inside a pool, as a turn of the run loop does.
using SimDrawing = PoolPerTest<MachineTest>;

constexpr mac::NSCompositingOperation sourceOver = 2;

// A 4 x 4 point image drawn by `draw`, rendered at one pixel a point.
cairo_surface_t* render(std::function<void()> draw, bool flipped = false) {
    mac::NSImageRef image = mac::imageWithSize({4.0, 4.0}, flipped, [draw](mac::NSRect) {
        draw();
        return true;
    });
    return sim::renderImage(image, 1.0);
}

int coveredPixels(cairo_surface_t* surface) {
    int covered = 0;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            covered += alphaAt(surface, 1.0, x + 0.5, y + 0.5) == 255 ? 1 : 0;
        }
    }
    return covered;
}

TEST_F(SimDrawing, RestoreUndoesTheClipAndClipsIntersect) {
    struct Case {
        const char* what;
        std::function<void()> draw;
        int covered;
    };
    const Case cases[] = {
        {"clip to the left half, restored",
         [] {
             mac::saveGraphicsState();
             mac::NSRectClip({{0, 0}, {2, 4}});
             mac::restoreGraphicsState();
             mac::NSRectFillUsingOperation({{0, 0}, {4, 4}}, sourceOver);
         },
         16},
        {"clip to the left half, kept",
         [] {
             mac::NSRectClip({{0, 0}, {2, 4}});
             mac::NSRectFillUsingOperation({{0, 0}, {4, 4}}, sourceOver);
         },
         8},
        {"two clips intersect",
         [] {
             mac::NSRectClip({{0, 0}, {2, 4}});
             mac::NSRectClip({{1, 1}, {3, 3}});
             mac::NSRectFillUsingOperation({{0, 0}, {4, 4}}, sourceOver);
         },
         3},
        {"a restore without a save changes nothing",
         [] {
             mac::NSRectClip({{0, 0}, {2, 4}});
             mac::restoreGraphicsState();
             mac::NSRectFillUsingOperation({{0, 0}, {4, 4}}, sourceOver);
         },
         8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cairo_surface_t* surface = render(c.draw);
        EXPECT_EQ(coveredPixels(surface), c.covered);
        cairo_surface_destroy(surface);
    }
}

TEST_F(SimDrawing, ClearErasesWhateverTheCurrentColour) {
    cairo_surface_t* surface = render([] {
        mac::set(mac::blackColor());
        mac::NSRectFillUsingOperation({{0, 0}, {4, 4}}, sourceOver);
        mac::NSRectFillUsingOperation({{1, 1}, {2, 2}}, mac::NSCompositingOperationClear);
    });
    EXPECT_EQ(coveredPixels(surface), 12);
    EXPECT_EQ(alphaAt(surface, 1.0, 1.5, 1.5), 0);
    cairo_surface_destroy(surface);
}

TEST_F(SimDrawing, OriginIsBottomLeftUnlessTheImageIsFlipped) {
    for (bool flipped : {false, true}) {
        SCOPED_TRACE(flipped ? "flipped" : "not flipped");
        cairo_surface_t* surface =
            render([] { mac::NSRectFillUsingOperation({{0, 0}, {1, 1}}, sourceOver); }, flipped);
        // Row 0 of the surface is the top of the picture.
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        auto alphaOfRow = [&](int row) { return reinterpret_cast<const std::uint32_t*>(data + row * stride)[0] >> 24; };
        EXPECT_EQ(alphaOfRow(flipped ? 0 : 3), 255u);
        EXPECT_EQ(alphaOfRow(flipped ? 3 : 0), 0u);
        cairo_surface_destroy(surface);
    }
}

TEST_F(SimDrawing, NestedImageClearsOnlyItsOwnContentAndKeepsItsStateToItself) {
    // The inner image clears its whole surface and leaves a clip and a save
    // unmatched; none of it reaches the picture it is drawn into.
    mac::NSImageRef inner = mac::imageWithSize({4.0, 4.0}, false, [](mac::NSRect) {
        mac::NSRectFillUsingOperation({{0, 0}, {4, 4}}, mac::NSCompositingOperationClear);
        mac::saveGraphicsState();
        mac::NSRectClip({{0, 0}, {1, 1}});
        return true;
    });
    cairo_surface_t* surface = render([inner] {
        mac::NSRectFillUsingOperation({{0, 0}, {4, 4}}, sourceOver);
        mac::drawInRect(inner, {{0, 0}, {4, 4}});
        mac::NSRectFillUsingOperation({{0, 0}, {4, 4}}, mac::NSCompositingOperationClear);
        mac::NSRectFillUsingOperation({{2, 0}, {2, 4}}, sourceOver);
    });
    EXPECT_EQ(coveredPixels(surface), 8);
    cairo_surface_destroy(surface);
}

TEST_F(SimDrawing, SymbolIsScaledIntoTheRectangleItIsDrawnIn) {
    mac::NSImageRef symbol = mac::imageWithSystemSymbolName(mac::constantString("computermouse.fill"), nullptr);
    ASSERT_NE(symbol, nullptr);
    mac::NSImageRef image = mac::imageWithSize({16.0, 21.0}, false, [symbol](mac::NSRect) {
        mac::drawInRect(symbol, {{8.0, 0.0}, {8.0, 10.5}});
        return true;
    });
    cairo_surface_t* surface = sim::renderImage(image, 2.0);
    // A filled mouse in the bottom right quarter, nothing elsewhere.
    EXPECT_EQ(alphaAt(surface, 2.0, 12.0, 5.0), 255);
    for (double x = 0.25; x < 16.0; x += 0.5) {
        for (double y = 0.25; y < 21.0; y += 0.5) {
            if (x < 8.0 || y > 10.5) {
                ASSERT_EQ(alphaAt(surface, 2.0, x, y), 0) << "at " << x << "," << y;
            }
        }
    }
    cairo_surface_destroy(surface);
}

TEST_F(SimDrawing, SymbolImagesAndTheirConfiguredCopies) {
    mac::NSImageRef outline = mac::imageWithSystemSymbolName(mac::constantString("computermouse"), nullptr);
    ASSERT_NE(outline, nullptr);
    EXPECT_TRUE(sim::imageIsTemplate(outline));
    EXPECT_EQ(sim::imageSymbolName(outline), "computermouse");
    EXPECT_FALSE(sim::imageSymbolStyle(outline).has_value());

    mac::NSImageRef configured =
        mac::imageWithSymbolConfiguration(outline, mac::configurationWithPointSize(34.0, 0.4));
    ASSERT_NE(configured, nullptr);
    EXPECT_NE(configured, outline);
    EXPECT_EQ(sim::imageSymbolName(configured), "computermouse");
    ASSERT_TRUE(sim::imageSymbolStyle(configured).has_value());
    EXPECT_EQ(sim::imageSymbolStyle(configured)->pointSize, 34.0);
    EXPECT_EQ(sim::imageSymbolStyle(configured)->weight, 0.4);
    // Twice the point size of the icon's symbols, twice the icon's size.
    EXPECT_EQ(sim::imageSize(configured).width, 32.0);
    EXPECT_EQ(sim::imageSize(configured).height, 42.0);

    // The copy keeps neither the original nor the configuration.
    mac::CFRetain(configured);
    drainPool();
    EXPECT_EQ(sim::Ledger::instance().outstanding(), 1u) << sim::Ledger::instance().describe();
    mac::CFRelease(configured);
}

TEST_F(SimDrawing, AbsentThingsDrawNothing) {
    EXPECT_EQ(mac::imageWithSystemSymbolName(mac::constantString("keyboard"), nullptr), nullptr);
    EXPECT_EQ(mac::imageWithSymbolConfiguration(nullptr, mac::configurationWithPointSize(17.0, 0.0)),
              nullptr);
    sim::setFault(sim::Fault::symbolImages, true);
    EXPECT_EQ(mac::imageWithSystemSymbolName(mac::constantString("computermouse"), nullptr), nullptr);

    // Outside any drawing, the primitives draw nothing and do not fail.
    mac::drawInRect(nullptr, {{0, 0}, {4, 4}});
    mac::NSRectFillUsingOperation({{0, 0}, {4, 4}}, mac::NSCompositingOperationClear);
    mac::saveGraphicsState();
    mac::restoreGraphicsState();
    mac::NSRectClip({{0, 0}, {1, 1}});
    mac::set(mac::blackColor());
    mac::NSBezierPathRef path = mac::bezierPath();
    mac::moveToPoint(path, {0, 0});
    mac::lineToPoint(path, {4, 4});
    mac::stroke(path);

    // A drawing into a null image, and a message to a null path, do nothing.
    const sim::RecordedDrawing drawing = sim::recordDrawing(nullptr, {{0, 0}, {1, 1}});
    EXPECT_TRUE(drawing.ops.empty());
    EXPECT_FALSE(drawing.handlerResult);
    EXPECT_EQ(sim::renderImage(nullptr, 1.0), nullptr);
    mac::moveToPoint(nullptr, {0, 0});
    mac::stroke(nullptr);
}

}  // namespace
}  // namespace halvorin::testing
