// The status icon: its cache, how each icon is built, and what its drawing
// handler draws, read from the simulated platform's record of operations as
// what the picture must show: the outline over the whole icon, the strip
// cleared between the dividers, and only in the active icon the fill, clipped
// to the right button.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/sim/control/faults.h"
#include "tests/icon/icon_test_support.h"

namespace halvorin::testing {
namespace {

using sim::Ledger;

using Op = sim::DrawingRecord::Op;
using Ops = std::vector<sim::DrawingRecord>;

constexpr mac::NSRect wholeIcon{{0.0, 0.0}, {16.0, 21.0}};

double minX(const mac::NSRect& r) { return r.origin.x; }
double maxX(const mac::NSRect& r) { return r.origin.x + r.size.width; }
double minY(const mac::NSRect& r) { return r.origin.y; }
double maxY(const mac::NSRect& r) { return r.origin.y + r.size.height; }
bool sameRect(const mac::NSRect& a, const mac::NSRect& b) {
    return a.origin.x == b.origin.x && a.origin.y == b.origin.y && a.size.width == b.size.width &&
           a.size.height == b.size.height;
}

// Where the operations of one kind are, in drawing order; for drawImage,
// only those of the symbol named.
std::vector<std::size_t> indicesOf(const Ops& ops, Op op, const std::string& symbol = {}) {
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < ops.size(); ++i) {
        if (ops[i].op == op && (op != Op::drawImage || ops[i].imageName == symbol)) found.push_back(i);
    }
    return found;
}

// One stroked divider: a vertical line from `fromY` up to `toY`.
struct Divider {
    double x, fromY, toY;
};

// The dividers of the icon's one stroke, left to right; empty (and a
// failure) when the stroke is not two vertical lines.
std::vector<Divider> dividersOf(const sim::DrawingRecord& stroke) {
    std::vector<Divider> dividers;
    const std::vector<sim::PathElement>& path = stroke.path;
    EXPECT_EQ(path.size(), 4u) << sim::describe(stroke);
    for (std::size_t i = 0; i + 1 < path.size(); i += 2) {
        const sim::PathElement& from = path[i];
        const sim::PathElement& to = path[i + 1];
        EXPECT_EQ(from.kind, sim::PathElement::Kind::moveTo) << sim::describe(stroke);
        EXPECT_EQ(to.kind, sim::PathElement::Kind::lineTo) << sim::describe(stroke);
        EXPECT_EQ(from.point.x, to.point.x) << "a divider that is not vertical: " << sim::describe(stroke);
        dividers.push_back({from.point.x, std::min(from.point.y, to.point.y), std::max(from.point.y, to.point.y)});
    }
    std::sort(dividers.begin(), dividers.end(), [](const Divider& a, const Divider& b) { return a.x < b.x; });
    if (dividers.size() != 2) {
        ADD_FAILURE() << "not two dividers: " << sim::describe(stroke);
        return {};
    }
    return dividers;
}

// The drawing without the symbols, as a system without them draws it.
Ops withoutImages(Ops ops) {
    std::erase_if(ops, [](const sim::DrawingRecord& record) { return record.op == Op::drawImage; });
    return ops;
}

using StatusIconCache = IconTest;

TEST_F(StatusIconCache, FirstRequestBuildsOnlyItsOwnSlot) {
    mac::NSImageRef inactive = statusIconForState(false);
    ASSERT_NE(inactive, nullptr);
    EXPECT_EQ(statusIconCache[0], inactive);
    EXPECT_EQ(statusIconCache[1], nullptr);

    mac::NSImageRef active = statusIconForState(true);
    ASSERT_NE(active, nullptr);
    EXPECT_NE(active, inactive);
    EXPECT_EQ(statusIconCache[1], active);
    EXPECT_EQ(statusIconCache[0], inactive);
}

TEST_F(StatusIconCache, AlternatingRequestsReturnTheSameTwoIcons) {
    mac::NSImageRef inactive = statusIconForState(false);
    mac::NSImageRef active = statusIconForState(true);
    drainPool();
    const std::size_t imagesAfterBuilding = Ledger::instance().outstanding(sim::Kind::image);

    for (int round = 0; round < 5; ++round) {
        EXPECT_EQ(statusIconForState(round % 2 == 1), round % 2 == 1 ? active : inactive);
        EXPECT_EQ(statusIconForState(round % 2 == 0), round % 2 == 0 ? active : inactive);
        drainPool();
    }
    // Nothing was built again: no new image, symbol or configuration came
    // and went, and the icons' reference counts are untouched.
    EXPECT_EQ(Ledger::instance().outstanding(sim::Kind::image), imagesAfterBuilding);
    EXPECT_EQ(sim::objectFrom(inactive)->retainCount(), 1);
    EXPECT_EQ(sim::objectFrom(active)->retainCount(), 1);
}

TEST_F(StatusIconCache, KeepsExactlyTheIconsAndTheirSymbolImages) {
    statusIconForState(false);
    statusIconForState(true);
    drainPool();

    Ledger& ledger = Ledger::instance();
    // Two icons, each with its own configured outline and filled symbol;
    // the configurations and the unconfigured symbols are gone.
    EXPECT_EQ(ledger.outstanding(sim::Kind::image), 6u) << ledger.describe();
    EXPECT_EQ(ledger.outstanding(), 6u) << ledger.describe();
    EXPECT_EQ(ledger.autoreleasedWithoutPool(), 0u);
    EXPECT_EQ(ledger.overReleased(), 0u);
    for (mac::NSImageRef icon : statusIconCache) {
        EXPECT_EQ(sim::objectFrom(icon)->retainCount(), 1);
    }

    // Drawing leaves nothing behind either.
    for (mac::NSImageRef icon : statusIconCache) {
        sim::recordDrawing(icon, wholeIcon);
        cairo_surface_destroy(sim::renderImage(icon, 2.0));
    }
    drainPool();
    EXPECT_EQ(ledger.outstanding(), 6u) << ledger.describe();

    // The icon owns its handler, the handler its images: once the icons go,
    // everything goes.
    closePool();
    for (mac::NSImageRef& icon : statusIconCache) {
        mac::CFRelease(icon);
        icon = nullptr;
    }
    EXPECT_EQ(ledger.outstanding(), 0u) << ledger.describe();
    EXPECT_EQ(ledger.overReleased(), 0u);
}

TEST_F(StatusIconCache, ProcessEndReclaimsTheIconsWithTheirHandlers) {
    statusIconForState(false);
    statusIconForState(true);
    closePool();
    // The icons and their symbols go in whatever order the ledger holds
    // them; a handler dropping its images must not touch freed ones.
    Ledger::instance().reclaimAll();
    statusIconCache = {nullptr, nullptr};
    EXPECT_EQ(Ledger::instance().outstanding(), 0u);
}

TEST_F(StatusIconCache, IconThatCannotBeMadeLeavesTheSlotEmptyAndIsTriedAgain) {
    sim::setFault(sim::Fault::imageCreation, true);
    EXPECT_EQ(statusIconForState(false), nullptr);
    EXPECT_EQ(statusIconCache[0], nullptr);
    drainPool();
    // The handler that was offered, with its images, went with the failure.
    EXPECT_EQ(Ledger::instance().outstanding(), 0u) << Ledger::instance().describe();

    sim::setFault(sim::Fault::imageCreation, false);
    mac::NSImageRef icon = statusIconForState(false);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(statusIconCache[0], icon);
    EXPECT_EQ(statusIconCache[1], nullptr);
}

using StatusIconImage = IconTest;

TEST_F(StatusIconImage, BothIconsAreTemplatesOfTheSameSizeAndDescription) {
    for (bool tapActive : {false, true}) {
        SCOPED_TRACE(tapActive ? "active" : "inactive");
        mac::NSImageRef icon = statusIconForState(tapActive);
        ASSERT_NE(icon, nullptr);
        EXPECT_TRUE(sim::imageIsTemplate(icon));
        EXPECT_FALSE(sim::imageIsFlipped(icon));
        EXPECT_EQ(sim::imageSize(icon).width, 16.0);
        EXPECT_EQ(sim::imageSize(icon).height, 21.0);
        EXPECT_EQ(sim::imageAccessibilityDescription(icon), "Three-button CadMouse");
        EXPECT_EQ(sim::imageSymbolName(icon), "");
    }
}

using StatusIconDrawing = IconTest;

TEST_F(StatusIconDrawing, OutlineCoversTheIconAndTheStripIsClearedBetweenTheDividers) {
    for (bool tapActive : {false, true}) {
        SCOPED_TRACE(tapActive ? "active" : "inactive");
        mac::NSImageRef icon = statusIconForState(tapActive);
        const sim::RecordedDrawing drawing = sim::recordDrawing(icon, wholeIcon);
        EXPECT_TRUE(drawing.handlerResult);
        const Ops& ops = drawing.ops;
        SCOPED_TRACE(sim::describe(ops));
        const mac::NSRect bounds{{0.0, 0.0}, sim::imageSize(icon)};

        // The outline first, over the whole icon, at the symbol size the
        // menu bar's 21 points call for.
        const std::vector<std::size_t> outline = indicesOf(ops, Op::drawImage, kOutlineMouseSymbol);
        ASSERT_EQ(outline.size(), 1u);
        ASSERT_EQ(outline[0], 0u);
        EXPECT_TRUE(sameRect(ops[0].rect, bounds));
        ASSERT_TRUE(ops[0].symbolStyle.has_value());
        EXPECT_EQ(ops[0].symbolStyle->pointSize, 17.0);
        EXPECT_EQ(ops[0].symbolStyle->weight, mac::NSFontWeightRegular);

        // Then a strip of it cleared: after the outline, or there would be
        // nothing to clear.
        std::vector<std::size_t> clears;
        for (std::size_t i : indicesOf(ops, Op::fillRect)) {
            if (ops[i].operation == mac::NSCompositingOperationClear) clears.push_back(i);
        }
        ASSERT_EQ(clears.size(), 1u);
        EXPECT_EQ(indicesOf(ops, Op::fillRect).size(), 1u) << "nothing else is filled";
        EXPECT_GT(clears[0], outline[0]);
        const mac::NSRect strip = ops[clears[0]].rect;
        EXPECT_GT(strip.size.width, 0.0);
        EXPECT_GT(strip.size.height, 0.0);

        // The two dividers, one stroke in opaque black: a template image
        // shows only coverage, so anything less than opaque would fade.
        const std::vector<std::size_t> strokes = indicesOf(ops, Op::stroke);
        ASSERT_EQ(strokes.size(), 1u);
        const std::vector<std::size_t> colours = indicesOf(ops, Op::setColor);
        ASSERT_FALSE(colours.empty());
        ASSERT_LT(colours.front(), strokes[0]) << "the stroke's colour is set before it";
        const sim::DrawingRecord* colour = nullptr;
        for (std::size_t i : colours) {
            if (i < strokes[0]) colour = &ops[i];
        }
        EXPECT_EQ(colour->red, 0.0);
        EXPECT_EQ(colour->green, 0.0);
        EXPECT_EQ(colour->blue, 0.0);
        EXPECT_EQ(colour->alpha, 1.0);
        const double halfWidth = ops[strokes[0]].lineWidth / 2.0;
        EXPECT_GT(halfWidth, 0.0);
        const std::vector<Divider> dividers = dividersOf(ops[strokes[0]]);
        ASSERT_EQ(dividers.size(), 2u);
        const Divider& left = dividers[0];
        const Divider& right = dividers[1];
        for (const Divider& divider : dividers) {
            EXPECT_GE(divider.x - halfWidth, minX(bounds));
            EXPECT_LE(divider.x + halfWidth, maxX(bounds));
            EXPECT_GE(divider.fromY, minY(bounds));
            EXPECT_LE(divider.toY, maxY(bounds));
        }

        // The strip lies between the dividers, clear of their strokes, and
        // no higher or lower than they reach: the cleared centre line shows
        // as a gap between two solid lines.
        EXPECT_GE(minX(strip), left.x + halfWidth);
        EXPECT_LE(maxX(strip), right.x - halfWidth);
        EXPECT_GE(minY(strip), std::max(left.fromY, right.fromY));
        EXPECT_LE(maxY(strip), std::min(left.toY, right.toY));
    }
}

TEST_F(StatusIconDrawing, OnlyTheActiveIconAddsTheFillAndOnlyInsideItsClip) {
    mac::NSImageRef inactiveIcon = statusIconForState(false);
    mac::NSImageRef activeIcon = statusIconForState(true);
    const sim::RecordedDrawing inactive = sim::recordDrawing(inactiveIcon, wholeIcon);
    const sim::RecordedDrawing active = sim::recordDrawing(activeIcon, wholeIcon);
    EXPECT_TRUE(inactive.handlerResult);
    EXPECT_TRUE(active.handlerResult);
    SCOPED_TRACE("inactive:\n" + sim::describe(inactive.ops) + "active:\n" + sim::describe(active.ops));
    const mac::NSRect bounds{{0.0, 0.0}, sim::imageSize(activeIcon)};

    // The inactive icon has no fill and changes no clip.
    EXPECT_TRUE(indicesOf(inactive.ops, Op::drawImage, kFilledMouseSymbol).empty());
    EXPECT_TRUE(indicesOf(inactive.ops, Op::clip).empty());
    EXPECT_EQ(indicesOf(inactive.ops, Op::saveGraphicsState).size(),
              indicesOf(inactive.ops, Op::restoreGraphicsState).size());

    // The active icon is the inactive one, operation for operation, and then
    // the fill: nothing else differs.
    ASSERT_GT(active.ops.size(), inactive.ops.size());
    EXPECT_TRUE(std::equal(inactive.ops.begin(), inactive.ops.end(), active.ops.begin()));
    const Ops fill(active.ops.begin() + static_cast<std::ptrdiff_t>(inactive.ops.size()), active.ops.end());

    // The fill: inside a saved graphics state, so that its clip ends with
    // it; the clip set before the filled symbol is drawn.
    ASSERT_EQ(fill.size(), 4u) << sim::describe(fill);
    EXPECT_EQ(fill.front().op, Op::saveGraphicsState);
    EXPECT_EQ(fill.back().op, Op::restoreGraphicsState);
    const std::vector<std::size_t> clips = indicesOf(fill, Op::clip);
    const std::vector<std::size_t> filled = indicesOf(fill, Op::drawImage, kFilledMouseSymbol);
    ASSERT_EQ(clips.size(), 1u);
    ASSERT_EQ(filled.size(), 1u);
    EXPECT_LT(clips[0], filled[0]);

    // The filled symbol lies exactly over the outline, at its size.
    const sim::DrawingRecord& outline = active.ops[0];
    EXPECT_TRUE(sameRect(fill[filled[0]].rect, outline.rect));
    ASSERT_TRUE(fill[filled[0]].symbolStyle.has_value());
    ASSERT_TRUE(outline.symbolStyle.has_value());
    EXPECT_EQ(fill[filled[0]].symbolStyle->pointSize, outline.symbolStyle->pointSize);
    EXPECT_EQ(fill[filled[0]].symbolStyle->weight, outline.symbolStyle->weight);

    // The clip is the right button: from the right divider, with no gap to
    // it, to the icon's top right corner; its lower edge where the buttons
    // begin, along the dividers, so that the palm and the left button stay
    // outlined.
    const mac::NSRect clip = fill[clips[0]].rect;
    const std::vector<std::size_t> strokes = indicesOf(inactive.ops, Op::stroke);
    ASSERT_EQ(strokes.size(), 1u);
    const std::vector<Divider> dividers = dividersOf(inactive.ops[strokes[0]]);
    ASSERT_EQ(dividers.size(), 2u);
    const Divider& right = dividers[1];
    const double halfWidth = inactive.ops[strokes[0]].lineWidth / 2.0;
    EXPECT_GE(minX(clip), right.x);
    EXPECT_LE(minX(clip), right.x + halfWidth);
    EXPECT_EQ(maxX(clip), maxX(bounds));
    EXPECT_EQ(maxY(clip), maxY(bounds));
    EXPECT_GE(minY(clip), right.fromY);
    EXPECT_LT(minY(clip), right.toY);
}

TEST_F(StatusIconDrawing, IgnoresTheDestinationRectangleAndPaintsTheSameEveryTime) {
    const mac::NSRect destinations[] = {wholeIcon, {{5.0, -3.0}, {100.0, 7.5}}, {{0.0, 0.0}, {0.0, 0.0}}};
    for (bool tapActive : {false, true}) {
        SCOPED_TRACE(tapActive ? "active" : "inactive");
        mac::NSImageRef icon = statusIconForState(tapActive);
        const sim::RecordedDrawing first = sim::recordDrawing(icon, destinations[0]);
        for (const mac::NSRect& destination : destinations) {
            const sim::RecordedDrawing again = sim::recordDrawing(icon, destination);
            EXPECT_TRUE(again.ops == first.ops) << sim::describe(again.ops);
            EXPECT_TRUE(again.handlerResult);
        }
    }
}

TEST_F(StatusIconDrawing, MissingSymbolsStillGetTheStripAndDividers) {
    // The drawing with the symbols, kept; then icons built again on a system
    // that has no such symbols.
    const Ops inactiveWithSymbols = sim::recordDrawing(statusIconForState(false), wholeIcon).ops;
    const Ops activeWithSymbols = sim::recordDrawing(statusIconForState(true), wholeIcon).ops;
    for (mac::NSImageRef& icon : statusIconCache) {
        mac::CFRelease(icon);
        icon = nullptr;
    }
    drainPool();
    ASSERT_EQ(Ledger::instance().outstanding(), 0u) << Ledger::instance().describe();
    sim::setFault(sim::Fault::symbolImages, true);

    // Everything but the symbols themselves is drawn as before: the strip,
    // the dividers and, while active, the clip.
    const sim::RecordedDrawing inactive = sim::recordDrawing(statusIconForState(false), wholeIcon);
    EXPECT_TRUE(inactive.ops == withoutImages(inactiveWithSymbols)) << sim::describe(inactive.ops);
    EXPECT_TRUE(inactive.handlerResult);
    const sim::RecordedDrawing active = sim::recordDrawing(statusIconForState(true), wholeIcon);
    EXPECT_TRUE(active.ops == withoutImages(activeWithSymbols)) << sim::describe(active.ops);
    EXPECT_TRUE(active.handlerResult);
    EXPECT_FALSE(indicesOf(active.ops, Op::stroke).empty());
    EXPECT_FALSE(indicesOf(active.ops, Op::clip).empty());

    // The dividers are on the picture even so.
    cairo_surface_t* surface = sim::renderImage(statusIconCache[1], 2.0);
    EXPECT_EQ(alphaAt(surface, 2.0, 6.3, 16.0), 255);
    EXPECT_EQ(alphaAt(surface, 2.0, 9.6, 16.0), 255);
    cairo_surface_destroy(surface);

    drainPool();
    EXPECT_EQ(Ledger::instance().outstanding(), 2u) << Ledger::instance().describe();
}

}  // namespace
}  // namespace halvorin::testing
