// The main run loop's modes as the agent relies on them: its status timer
// and its tap's source are registered for the common modes so that they go
// on while the status menu is open, when the run loop runs in the
// event-tracking mode; what is registered for one mode alone is served in
// that mode only.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "agent/appkit_services.h"
#include "engine/quartz_event_services.h"
#include "tests/platform/contract/contract_services.h"
#include "tests/platform/contract/contract_test.h"
#include "tests/platform/contract/marked_moves.h"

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

// Posts one marked move at the session level when its timer fires, so that
// the move arrives while the run loop runs in the mode a case chose.
class Poster final : public mac::ApplicationDelegate {
public:
    void applicationDidFinishLaunching(mac::NSObjectRef) override {}
    void applicationWillTerminate(mac::NSObjectRef) override {}
    void toggleEnabled(mac::NSObjectRef) override {}
    void openPermissions(mac::NSObjectRef) override {}
    void checkStatus(mac::NSObjectRef) override { postMarkedMove(mac::kCGSessionEventTap, mark); }
    std::int64_t mark = 0;
};

// The marked moves a session-level tap receives while the main run loop runs
// in `runIn`, its source added for each of `addedFor` in turn, when a timer
// of the common modes posts one. The tap is gone before the run loop runs in
// any other mode, so that a move it was not served stays with it and goes.
int movesServed(const std::vector<mac::CFRunLoopMode>& addedFor, mac::NSRunLoopMode runIn, std::int64_t mark) {
    // The platform keeps a delegate's bridge for the life of the process.
    static Poster poster;
    MarkedMoves moves{mark, 0};
    mac::CFMachPortRef tap = newCountingTap(mac::kCGSessionEventTap, &moves);
    EXPECT_NE(tap, nullptr);
    if (tap == nullptr || !serveInModes(tap, addedFor)) {
        giveUpTap(tap);
        return -1;
    }
    poster.mark = mark;
    const mac::NSTimerRef post =
        mac::scheduledTimerWithTimeInterval(0.01, &poster, mac::Selector::checkStatus, nullptr, false);
    mac::addTimer(mac::mainRunLoop(), post, mac::NSRunLoopCommonModes);
    runMainRunLoopInMode(runIn, 0.2);
    mac::invalidate(post);
    giveUpTap(tap);
    return moves.seen;
}

TEST_F(RunLoopTest, ATapsSourceIsServedInTheModesItWasAddedForAndNoOther) {
    // Posting takes the trust a HID-level tap takes.
    if (!mac::AXIsProcessTrusted()) {
        GTEST_SKIP() << "this process is not trusted for Accessibility, so the events it posts reach no tap";
    }
    SCOPED_TRACE(onlyAMacCanSettle("Cocoa documents the event-tracking mode among the common modes of an "
                                   "application; that AppKit has made it one as soon as the application object "
                                   "exists, before it runs, is not documented"));
    mac::sharedApplication();
    const mac::NSRunLoopMode tracking = eventTrackingRunLoopMode();
    const mac::NSRunLoopMode plain = mac::NSDefaultRunLoopMode;
    const mac::CFRunLoopMode common = mac::kCFRunLoopCommonModes;

    struct Row {
        const char* name;
        std::vector<mac::CFRunLoopMode> addedFor;
        mac::NSRunLoopMode runIn;
        int served;
    };
    const Row rows[] = {
        {"common modes, run in the default mode", {common}, plain, 1},
        {"common modes, run while tracking", {common}, tracking, 1},
        {"default mode, run in the default mode", {plain}, plain, 1},
        {"default mode, run while tracking", {plain}, tracking, 0},
        {"tracking mode, run in the default mode", {tracking}, plain, 0},
        {"tracking mode, run while tracking", {tracking}, tracking, 1},
        // A second addition adds its mode to the first's.
        {"the default mode and then tracking, run in the default mode", {plain, tracking}, plain, 1},
        {"the default mode and then tracking, run while tracking", {plain, tracking}, tracking, 1},
        {"tracking and then the default mode, run while tracking", {tracking, plain}, tracking, 1},
        {"tracking and then the default mode, run in the default mode", {tracking, plain}, plain, 1},
    };
    std::int64_t mark = 0x48616C76'00010000;
    for (const Row& row : rows) {
        SCOPED_TRACE(caseNote(row.name, "an event keeps through posting the value a process wrote into its "
                                        "user-data field (42), by which the case tells its own moves from other "
                                        "input"));
        EXPECT_EQ(movesServed(row.addedFor, row.runIn, ++mark), row.served);
    }
}

}  // namespace
}  // namespace contract
