#include "engine/held_button_release.h"

#include <gtest/gtest.h>

#include "engine/process_state.h"
#include "platform/sim/control/faults.h"
#include "platform/sim/control/quartz_event.h"
#include "platform/sim/control/window_server.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/allocation_counter.h"

namespace halvorin::testing {
namespace {

using HeldButtonReleaseTest = EngineTest;

struct ReleaseRow {
    const char* what;
    bool currentEventFails;
    bool mouseEventFails;
    bool posted;
    double x;
    double y;
    std::uint64_t flags;
};

// The cursor is at (30.5, -40.25) with flags 0x80100 when the release is
// asked for, and was elsewhere when the button went down.
const ReleaseRow kReleases[] = {
    {"at the cursor of the moment, with its flags", false, false, true, 30.5, -40.25, 0x80100},
    {"current state unknown: at (0, 0), flags as created", true, false, true, 0.0, 0.0, 0},
    {"no release event: nothing posted", false, true, false, 0, 0, 0},
    {"neither event: nothing posted", true, true, false, 0, 0, 0},
};

TEST_F(HeldButtonReleaseTest, PostsOneReleaseWhereTheCursorIsNow) {
    for (const ReleaseRow& row : kReleases) {
        SCOPED_TRACE(row.what);
        sim::Journal::instance().clear();
        sim::setCursor(5, 6, 0x20000);  // where the press happened
        halvorin::heldSender = kCadMouseA;
        sim::setCursor(30.5, -40.25, 0x80100);
        sim::setFault(sim::Fault::currentEvent, row.currentEventFails);
        sim::setFault(sim::Fault::mouseEvent, row.mouseEventFails);

        halvorin::releaseHeldMiddleButton();
        halvorin::releaseHeldMiddleButton();  // a second call finds no holder

        EXPECT_EQ(halvorin::heldSender, 0u);
        const std::vector<sim::ApplicationEvent> events = applicationEvents();
        ASSERT_EQ(events.size(), row.posted ? 1u : 0u);
        if (row.posted) {
            const sim::ApplicationEvent& release = events[0];
            EXPECT_EQ(release.type, mac::kCGEventOtherMouseUp);
            EXPECT_EQ(release.button, 2);
            EXPECT_EQ(release.sender, 0u);  // no field is written by the agent
            EXPECT_EQ(release.pid, sim::agentProcessID());
            EXPECT_EQ(release.x, row.x);
            EXPECT_EQ(release.y, row.y);
            EXPECT_EQ(release.flags, row.flags);
            EXPECT_TRUE(release.posted);
        }
        EXPECT_TRUE(logMessages().empty());
        // Both temporary events are gone, on every path.
        EXPECT_EQ(sim::Ledger::instance().outstanding(), 0u) << sim::Ledger::instance().describe();
    }
}

// The release is posted where events reach the session: another program's
// tap where HID events enter never sees it, one at the session level does.
std::size_t releasesAtHid = 0;
std::size_t releasesAtSession = 0;

mac::CGEventRef countAtHid(mac::CGEventTapProxy, mac::CGEventType, mac::CGEventRef event, void*) {
    ++releasesAtHid;
    return event;
}

mac::CGEventRef countAtSession(mac::CGEventTapProxy, mac::CGEventType, mac::CGEventRef event, void*) {
    ++releasesAtSession;
    return event;
}

TEST_F(HeldButtonReleaseTest, TheReleaseEntersAtTheSessionLevel) {
    // Trusted (the fixture's state), so that both taps are had and the post
    // is not refused.
    mac::CFMachPortRef taps[2] = {};
    const mac::CGEventTapLocation locations[2] = {mac::kCGHIDEventTap, mac::kCGSessionEventTap};
    const mac::CGEventTapCallBack callbacks[2] = {countAtHid, countAtSession};
    for (int i = 0; i < 2; ++i) {
        taps[i] = mac::CGEventTapCreate(locations[i], mac::kCGHeadInsertEventTap, mac::kCGEventTapOptionListenOnly,
                                        mac::CGEventMaskBit(mac::kCGEventOtherMouseUp), callbacks[i], nullptr);
        ASSERT_NE(taps[i], nullptr);
        mac::CFRunLoopSourceRef source = mac::CFMachPortCreateRunLoopSource(nullptr, taps[i], 0);
        mac::CFRunLoopAddSource(mac::CFRunLoopGetMain(), source, mac::kCFRunLoopCommonModes);
        mac::CFRelease(source);
    }
    releasesAtHid = 0;
    releasesAtSession = 0;
    halvorin::heldSender = kCadMouseA;

    halvorin::releaseHeldMiddleButton();

    EXPECT_EQ(releasesAtHid, 0u);
    EXPECT_EQ(releasesAtSession, 1u);
    ASSERT_EQ(applicationEvents().size(), 1u);
    for (mac::CFMachPortRef tap : taps) {
        mac::CFMachPortInvalidate(tap);
        mac::CFRelease(tap);
    }
}

TEST_F(HeldButtonReleaseTest, WithoutHolderNothingIsMade) {
    halvorin::testing::AllocationCount allocations;
    halvorin::releaseHeldMiddleButton();
    EXPECT_EQ(allocations.count(), 0u);
    EXPECT_EQ(sim::Journal::instance().size(), 0u);
}

}  // namespace
}  // namespace halvorin::testing
