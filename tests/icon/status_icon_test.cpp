// The status icon: its cache, how each icon is built, and what its drawing
// handler draws, read from the simulated platform's record of operations.
#include <string>

#include "platform/sim/control/faults.h"
#include "tests/icon/icon_test_support.h"

namespace halvorin::testing {
namespace {

using sim::Ledger;

constexpr mac::NSRect wholeIcon{{0.0, 0.0}, {16.0, 21.0}};

const char* const inactiveDrawing =
    "drawImage \"computermouse\" size=17 weight=0 in (0,0,16,21)\n"
    "fillRect (7.3,14,1.4,3.7) operation=0\n"
    "setColor rgba=(0,0,0,1)\n"
    "stroke width=1.1 M(6.3,14) L(6.3,18) M(9.6,14) L(9.6,18)\n";

const char* const activeFill =
    "saveGraphicsState\n"
    "clip (9.6,14.2,6.4,6.8)\n"
    "drawImage \"computermouse.fill\" size=17 weight=0 in (0,0,16,21)\n"
    "restoreGraphicsState\n";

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

TEST_F(StatusIconDrawing, DrawsOutlineStripDividersAndForTheActiveIconTheClippedFill) {
    struct Case {
        bool tapActive;
        std::string expected;
    };
    const Case cases[] = {
        {false, inactiveDrawing},
        {true, std::string(inactiveDrawing) + activeFill},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tapActive ? "active" : "inactive");
        const sim::RecordedDrawing drawing = sim::recordDrawing(statusIconForState(c.tapActive), wholeIcon);
        EXPECT_EQ(sim::describe(drawing.ops), c.expected);
        EXPECT_TRUE(drawing.handlerResult);
    }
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
    sim::setFault(sim::Fault::symbolImages, true);
    const std::string withoutOutline =
        "fillRect (7.3,14,1.4,3.7) operation=0\n"
        "setColor rgba=(0,0,0,1)\n"
        "stroke width=1.1 M(6.3,14) L(6.3,18) M(9.6,14) L(9.6,18)\n";
    const std::string withoutFill =
        "saveGraphicsState\n"
        "clip (9.6,14.2,6.4,6.8)\n"
        "restoreGraphicsState\n";

    const sim::RecordedDrawing inactive = sim::recordDrawing(statusIconForState(false), wholeIcon);
    EXPECT_EQ(sim::describe(inactive.ops), withoutOutline);
    EXPECT_TRUE(inactive.handlerResult);
    const sim::RecordedDrawing active = sim::recordDrawing(statusIconForState(true), wholeIcon);
    EXPECT_EQ(sim::describe(active.ops), withoutOutline + withoutFill);
    EXPECT_TRUE(active.handlerResult);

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
