// Taps as Core Foundation keeps them: the port table holds a tap until it is
// invalidated, so a tap its process releases while still valid lives on,
// delivering for as long as its source is scheduled, and the release is
// counted. What a Mac can show of taps is in the platform contract
// (tests/platform/); the count is the simulated machine's own.
#include <gtest/gtest.h>

#include "engine/quartz_event_services.h"
#include "platform/sim/control/appkit.h"
#include "platform/sim/control/object.h"
#include "platform/sim/control/window_server.h"
#include "tests/support/machine_fixture.h"

namespace halvorin::testing {
namespace {

using EventTapsTest = MachineTest;

std::size_t presses = 0;

mac::CGEventRef countPresses(mac::CGEventTapProxy, mac::CGEventType, mac::CGEventRef event, void*) {
    ++presses;
    return event;
}

TEST_F(EventTapsTest, ATapReleasedWhileValidIsCountedAndLivesOn) {
    struct Row {
        const char* name;
        bool withSource;
        // The process keeps its reference to the source until after the
        // tap's last release: the tap's last reference is then the source's.
        bool sourceLetGoLast;
        bool invalidated;
        std::size_t counted;
        std::size_t outstanding;  // objects left once the process has let go
        std::size_t pressesAfter;
    };
    const Row rows[] = {
        {"invalidated, then released; source in the run loop", true, false, true, 0, 0, 0},
        {"invalidated, then released; the source let go after it", true, true, true, 0, 0, 0},
        {"invalidated, then released; no source", false, false, true, 0, 0, 0},
        {"released while valid; source in the run loop", true, false, false, 1, 2, 1},
        {"released while valid; no source", false, false, false, 1, 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        sim::bootMachine();
        sim::setTrusted(true);
        mac::CFMachPortRef tap =
            mac::CGEventTapCreate(mac::kCGHIDEventTap, mac::kCGHeadInsertEventTap, mac::kCGEventTapOptionDefault,
                                  mac::CGEventMaskBit(mac::kCGEventRightMouseDown), countPresses, nullptr);
        ASSERT_NE(tap, nullptr);
        mac::CFRunLoopSourceRef source = nullptr;
        if (row.withSource) {
            source = mac::CFMachPortCreateRunLoopSource(nullptr, tap, 0);
            mac::CFRunLoopAddSource(mac::CFRunLoopGetMain(), source, mac::kCFRunLoopCommonModes);
            if (!row.sourceLetGoLast) {
                mac::CFRelease(source);
            }
        }
        if (row.invalidated) {
            mac::CFMachPortInvalidate(tap);
        }
        mac::CFRelease(tap);
        if (row.sourceLetGoLast) {
            mac::CFRelease(source);
        }
        EXPECT_EQ(sim::tapsReleasedWithoutInvalidation(), row.counted);
        EXPECT_EQ(sim::Ledger::instance().outstanding(), row.outstanding) << sim::Ledger::instance().describe();
        EXPECT_EQ(sim::Ledger::instance().overReleased(), 0u);

        presses = 0;
        sim::deliverDeviceEvent(mac::kCGEventRightMouseDown, 0x100, 1, 0);
        EXPECT_EQ(presses, row.pressesAfter);

        // The process's end takes the tap with it; the count stays until
        // the machine boots again.
        sim::endProcess();
        EXPECT_EQ(sim::Ledger::instance().outstanding(), 0u) << sim::Ledger::instance().describe();
        EXPECT_EQ(sim::tapsReleasedWithoutInvalidation(), row.counted);
    }
}

TEST_F(EventTapsTest, ATapIsCountedOnceHoweverOftenItIsLetGo) {
    sim::setTrusted(true);
    mac::CFMachPortRef tap =
        mac::CGEventTapCreate(mac::kCGHIDEventTap, mac::kCGHeadInsertEventTap, mac::kCGEventTapOptionDefault,
                              mac::CGEventMaskBit(mac::kCGEventRightMouseDown), countPresses, nullptr);
    ASSERT_NE(tap, nullptr);
    mac::CFRetain(tap);
    mac::CFRelease(tap);
    mac::CFRelease(tap);
    EXPECT_EQ(sim::tapsReleasedWithoutInvalidation(), 1u);
    // A release more is one the process has no reference for.
    mac::CFRelease(tap);
    EXPECT_EQ(sim::tapsReleasedWithoutInvalidation(), 1u);
    EXPECT_EQ(sim::Ledger::instance().overReleased(), 1u);
    // Still valid: the port table keeps it, whatever the process did.
    EXPECT_TRUE(mac::CGEventTapIsEnabled(tap));
    EXPECT_EQ(sim::liveTapCount(), 1u);
}

}  // namespace
}  // namespace halvorin::testing
