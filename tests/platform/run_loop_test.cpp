// The main run loop's modes as the agent relies on them: its status timer
// and its tap's source are registered for the common modes so that they go
// on while the status menu is open, when the run loop runs in the
// event-tracking mode.
#include <gtest/gtest.h>

#include <cstddef>

#include "agent/appkit_services.h"
#include "engine/quartz_event_services.h"
#include "tests/platform/contract_services.h"
#include "tests/platform/contract_test.h"

namespace contract {
namespace {

using RunLoopTest = ContractTest;

// Counts the timer's calls.
class Counter final : public mac::ApplicationDelegate {
public:
    void applicationDidFinishLaunching(mac::NSObjectRef) override {}
    void applicationWillTerminate(mac::NSObjectRef) override {}
    void toggleEnabled(mac::NSObjectRef) override {}
    void openPermissions(mac::NSObjectRef) override {}
    void checkStatus(mac::NSObjectRef) override { ++calls; }
    std::size_t calls = 0;
};

TEST_F(RunLoopTest, ACommonModesTimerFiresWhileTrackingAndADefaultModeOneDoesNot) {
    SCOPED_TRACE(onlyAMacCanSettle("Cocoa documents the event-tracking mode among the common modes of an "
                                   "application; that AppKit has made it one as soon as the application object "
                                   "exists, before it runs, is not documented"));
    // As the agent's process has it before any menu opens.
    mac::sharedApplication();
    // The platform keeps a delegate's bridge for the life of the process, so
    // these live as long.
    static Counter common;
    static Counter defaultOnly;
    common.calls = 0;
    defaultOnly.calls = 0;

    const mac::NSTimerRef inCommonModes =
        mac::scheduledTimerWithTimeInterval(0.05, &common, mac::Selector::checkStatus, nullptr, true);
    mac::addTimer(mac::mainRunLoop(), inCommonModes, mac::NSRunLoopCommonModes);
    const mac::NSTimerRef inDefaultMode =
        mac::scheduledTimerWithTimeInterval(0.05, &defaultOnly, mac::Selector::checkStatus, nullptr, true);

    runMainRunLoopInMode(eventTrackingRunLoopMode(), 0.3);
    EXPECT_GE(common.calls, 1u);
    EXPECT_EQ(defaultOnly.calls, 0u);

    // Both are alive: back in the default mode, both fire.
    const std::size_t commonSoFar = common.calls;
    runMainRunLoopInMode(mac::NSDefaultRunLoopMode, 0.3);
    EXPECT_GT(common.calls, commonSoFar);
    EXPECT_GE(defaultOnly.calls, 1u);

    mac::invalidate(inCommonModes);
    mac::invalidate(inDefaultMode);
    const std::size_t firedBefore = common.calls + defaultOnly.calls;
    runMainRunLoopInMode(mac::NSDefaultRunLoopMode, 0.1);
    EXPECT_EQ(common.calls + defaultOnly.calls, firedBefore);
}

// As halvorin-report listens: the run loop run in its default mode for a
// while serves what is registered there and returns when the time is up.
TEST_F(RunLoopTest, RunningInTheDefaultModeServesItsTimersAndEndsOnTime) {
    mac::sharedApplication();
    static Counter counter;
    counter.calls = 0;
    const mac::NSTimerRef timer =
        mac::scheduledTimerWithTimeInterval(0.05, &counter, mac::Selector::checkStatus, nullptr, true);
    EXPECT_EQ(mac::CFRunLoopRunInMode(mac::kCFRunLoopDefaultMode, 0.3, false), mac::kCFRunLoopRunTimedOut);
    EXPECT_GE(counter.calls, 1u);
    mac::invalidate(timer);
}

}  // namespace
}  // namespace contract
