// Event taps as a process sees them from either side of Accessibility
// trust. Untrusted, as most CI runners are: the window server refuses the
// HID-level tap. Trusted, as some runners and the simulated machine of the
// trusted run are: an event the process posts passes the taps from the
// level it is posted at on, so a session-level post never reaches a
// HID-level tap. Device input, and a tap timed out by the system, cannot be
// driven on a real Mac from a test; those cases are the simulator's own
// (tests/engine, tests/agent).
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/quartz_event_services.h"
#include "platform/accessibility.h"
#include "tests/platform/contract/contract_services.h"
#include "tests/platform/contract/contract_test.h"
#include "tests/platform/contract/marked_moves.h"
#include "tests/support/hang_guard.h"

namespace contract {
namespace {

using EventTapTest = ContractTest;

mac::CGEventRef passThrough(mac::CGEventTapProxy, mac::CGEventType, mac::CGEventRef event, void*) { return event; }

TEST_F(EventTapTest, AnUntrustedProcessGetsNoHidLevelTap) {
    if (mac::AXIsProcessTrusted()) {
        GTEST_SKIP() << "this process is trusted for Accessibility (the machine has granted it), so the refusal "
                        "of an untrusted one cannot be seen here";
    }
    // The agent's own tap: the HID level, ahead of every other tap, an active
    // filter of the right button's press, release and drag. The reference:
    // a tap where HID events enter the window server is refused to a process
    // that may not have one; the caller gets NULL.
    const mac::CGEventMask rightButton = mac::CGEventMaskBit(mac::kCGEventRightMouseDown) |
                                         mac::CGEventMaskBit(mac::kCGEventRightMouseUp) |
                                         mac::CGEventMaskBit(mac::kCGEventRightMouseDragged);
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        mac::CFMachPortRef tap = mac::CGEventTapCreate(mac::kCGHIDEventTap, mac::kCGHeadInsertEventTap,
                                                       mac::kCGEventTapOptionDefault, rightButton, passThrough,
                                                       nullptr);
        EXPECT_EQ(tap, nullptr);
        if (tap != nullptr) {
            // Leave nothing behind even when the case fails.
            mac::CFMachPortInvalidate(tap);
            mac::CFRelease(tap);
        }
    }
    // Asking made no difference to the trust.
    EXPECT_FALSE(mac::AXIsProcessTrusted());
}

// The SDK declares the callback non-null; the seam makes no tap without one,
// whatever the trust and wherever the tap would sit.
TEST_F(EventTapTest, NoTapWithoutACallback) {
    const mac::CGEventMask rightButton = mac::CGEventMaskBit(mac::kCGEventRightMouseDown);
    for (const mac::CGEventTapLocation location : {mac::kCGHIDEventTap, mac::kCGSessionEventTap}) {
        SCOPED_TRACE(location);
        mac::CFMachPortRef tap = mac::CGEventTapCreate(location, mac::kCGHeadInsertEventTap,
                                                       mac::kCGEventTapOptionDefault, rightButton, nullptr, nullptr);
        EXPECT_EQ(tap, nullptr);
        if (tap != nullptr) {
            mac::CFMachPortInvalidate(tap);
            mac::CFRelease(tap);
        }
    }
}

// halvorin-report's listener: a passive tap where events reach the session,
// which the system may refuse a process that may not watch input.
TEST_F(EventTapTest, AListenOnlySessionTapIsEnabledFromItsCreation) {
    mac::CFMachPortRef tap = mac::CGEventTapCreate(mac::kCGSessionEventTap, mac::kCGHeadInsertEventTap,
                                                   mac::kCGEventTapOptionListenOnly,
                                                   mac::CGEventMaskBit(mac::kCGEventRightMouseDown), passThrough,
                                                   nullptr);
    if (tap == nullptr) {
        GTEST_SKIP() << "the system refused this process a listen-only tap (it may not monitor input)";
    }
    EXPECT_TRUE(mac::CGEventTapIsEnabled(tap));
    const mac::CFRunLoopSourceRef source = mac::CFMachPortCreateRunLoopSource(mac::kCFAllocatorDefault, tap, 0);
    ASSERT_NE(source, nullptr);
    mac::CFRunLoopAddSource(mac::CFRunLoopGetMain(), source, mac::kCFRunLoopDefaultMode);
    mac::CFMachPortInvalidate(tap);
    EXPECT_FALSE(mac::CGEventTapIsEnabled(tap));
    mac::CFRelease(source);
    mac::CFRelease(tap);
}

TEST_F(EventTapTest, APostedEventPassesTheTapsFromTheLevelItIsPostedAtOn) {
    MarkedMoves hid;
    MarkedMoves session;
    mac::CFMachPortRef hidTap = newCountingTap(mac::kCGHIDEventTap, &hid);
    if (hidTap == nullptr) {
        GTEST_SKIP() << "this process may not have a HID-level tap (it is not trusted for Accessibility), so what "
                        "reaches one cannot be seen here";
    }
    mac::CFMachPortRef sessionTap = newCountingTap(mac::kCGSessionEventTap, &session);
    ASSERT_NE(sessionTap, nullptr);
    const mac::CFRunLoopMode common[] = {mac::kCFRunLoopCommonModes};
    ASSERT_TRUE(serveInModes(hidTap, common));
    ASSERT_TRUE(serveInModes(sessionTap, common));

    struct Row {
        const char* name;
        mac::CGEventTapLocation postedAt;
        int reachesHidTap;
    };
    const Row rows[] = {
        {"posted at the HID level", mac::kCGHIDEventTap, 1},
        {"posted at the session level", mac::kCGSessionEventTap, 0},
    };
    std::int64_t mark = 0x48616C76'00000000;
    for (const Row& row : rows) {
        SCOPED_TRACE(caseNote(row.name, "an event keeps through posting the value a process wrote into its "
                                        "user-data field (42), by which the case tells its own moves from other "
                                        "input"));
        hid = {++mark, 0};
        session = {mark, 0};
        postMarkedMove(row.postedAt, mark);
        // The session-level tap comes after the HID-level one.
        EXPECT_TRUE(runMainRunLoopUntil(mac::NSDefaultRunLoopMode, [&] { return session.seen > 0; }))
            << halvorin::testing::hung("the marked move reaching the session-level tap");
        EXPECT_EQ(hid.seen, row.reachesHidTap);
        EXPECT_EQ(session.seen, 1);
    }
    giveUpTap(sessionTap);
    giveUpTap(hidTap);
}

// What one of two taps' callbacks has seen: the marked moves that reached it,
// and every call, by which callback it came.
struct CallbackLog {
    MarkedMoves moves;
    int callsOfFirst = 0;
    int callsOfSecond = 0;
    int callsOfGivenUp = 0;
};

mac::CGEventRef firstCallback(mac::CGEventTapProxy proxy, mac::CGEventType type, mac::CGEventRef event, void* info) {
    auto* log = static_cast<CallbackLog*>(info);
    ++log->callsOfFirst;
    return countMarkedMoves(proxy, type, event, &log->moves);
}

mac::CGEventRef secondCallback(mac::CGEventTapProxy proxy, mac::CGEventType type, mac::CGEventRef event,
                               void* info) {
    auto* log = static_cast<CallbackLog*>(info);
    ++log->callsOfSecond;
    return countMarkedMoves(proxy, type, event, &log->moves);
}

mac::CGEventRef givenUpCallback(mac::CGEventTapProxy, mac::CGEventType, mac::CGEventRef event, void* info) {
    ++static_cast<CallbackLog*>(info)->callsOfGivenUp;
    return event;
}

// Each tap calls the callback and passes the user info it was created with,
// whatever taps the process made after it, and a tap given up calls nothing
// more: a process may hold several taps (the report listens while the agent
// runs its own in another process, a test holds two), and one tap's events
// must never reach another's callback.
TEST_F(EventTapTest, EachTapCallsItsOwnCallbackWithItsOwnUserInfo) {
    if (!mac::AXIsProcessTrusted()) {
        GTEST_SKIP() << "this process is not trusted for Accessibility, so the events it posts reach no tap";
    }
    CallbackLog first;
    CallbackLog second;
    CallbackLog givenUp;
    const mac::CGEventMask moves = mac::CGEventMaskBit(kMouseMoved);
    mac::CFMachPortRef firstTap = mac::CGEventTapCreate(mac::kCGSessionEventTap, mac::kCGHeadInsertEventTap,
                                                        kListenOnly, moves, firstCallback, &first);
    if (firstTap == nullptr) {
        GTEST_SKIP() << "the system refused this process a listen-only tap (it may not monitor input)";
    }
    mac::CFMachPortRef secondTap = mac::CGEventTapCreate(mac::kCGSessionEventTap, mac::kCGHeadInsertEventTap,
                                                         kListenOnly, moves, secondCallback, &second);
    ASSERT_NE(secondTap, nullptr);
    // A third tap, made last and given up at once: its callback is not the
    // one the others call, and it is called no more.
    mac::CFMachPortRef givenUpTap = mac::CGEventTapCreate(mac::kCGSessionEventTap, mac::kCGHeadInsertEventTap,
                                                          kListenOnly, moves, givenUpCallback, &givenUp);
    ASSERT_NE(givenUpTap, nullptr);
    const mac::CFRunLoopMode common[] = {mac::kCFRunLoopCommonModes};
    ASSERT_TRUE(serveInModes(firstTap, common));
    ASSERT_TRUE(serveInModes(secondTap, common));
    ASSERT_TRUE(serveInModes(givenUpTap, common));
    giveUpTap(givenUpTap);

    const std::int64_t mark = 0x48616C76'00000100;
    first.moves = {mark, 0};
    second.moves = {mark, 0};
    postMarkedMove(mac::kCGSessionEventTap, mark);
    EXPECT_TRUE(runMainRunLoopUntil(mac::NSDefaultRunLoopMode,
                                    [&] { return first.moves.seen > 0 && second.moves.seen > 0; }))
        << halvorin::testing::hung("the marked move reaching both live taps");

    EXPECT_EQ(first.moves.seen, 1);
    EXPECT_EQ(second.moves.seen, 1);
    // Other moves of the machine may reach the taps too, but each only
    // through its own callback.
    EXPECT_GE(first.callsOfFirst, 1);
    EXPECT_EQ(first.callsOfSecond, 0);
    EXPECT_GE(second.callsOfSecond, 1);
    EXPECT_EQ(second.callsOfFirst, 0);
    EXPECT_EQ(first.callsOfGivenUp + second.callsOfGivenUp + givenUp.callsOfGivenUp, 0);
    EXPECT_EQ(givenUp.callsOfFirst + givenUp.callsOfSecond, 0);
    giveUpTap(secondTap);
    giveUpTap(firstTap);
}

// Which of a case's taps saw its marked move, in the order they saw it.
struct SeenOrder {
    std::int64_t mark = 0;
    int taps[4] = {};
    int count = 0;
};

struct OrderedTap {
    SeenOrder* order;
    int number;
};

mac::CGEventRef noteOrder(mac::CGEventTapProxy, mac::CGEventType type, mac::CGEventRef event, void* info) {
    const auto* tap = static_cast<OrderedTap*>(info);
    if (type == kMouseMoved && mac::CGEventGetIntegerValueField(event, kUserDataField) == tap->order->mark &&
        tap->order->count < 4) {
        tap->order->taps[tap->order->count++] = tap->number;
    }
    return event;
}

// Where a tap is placed in the list of taps at its location, as the SDK
// names its placements: a head-inserted one ahead of every tap already
// there, a tail-appended one behind them. The agent's tap is inserted at the
// head so that it converts a press before another program's tap sees it.
TEST_F(EventTapTest, ATapIsPlacedAheadOfOrBehindTheTapsAlreadyThere) {
    SeenOrder order{0x48616C76'0000F000, {}, 0};
    OrderedTap infos[3] = {{&order, 1}, {&order, 2}, {&order, 3}};
    const mac::CGEventTapPlacement placements[3] = {mac::kCGHeadInsertEventTap, mac::kCGHeadInsertEventTap,
                                                    kTailAppend};
    mac::CFMachPortRef taps[3] = {};
    for (int i = 0; i < 3; ++i) {
        taps[i] = mac::CGEventTapCreate(mac::kCGHIDEventTap, placements[i], mac::kCGEventTapOptionDefault,
                                        mac::CGEventMaskBit(kMouseMoved), noteOrder, &infos[i]);
        if (taps[i] == nullptr) {
            for (mac::CFMachPortRef made : taps) giveUpTap(made);
            GTEST_SKIP() << "this process may not have a HID-level tap (it is not trusted for Accessibility), so "
                            "the order of taps cannot be seen here";
        }
        const mac::CFRunLoopMode common[] = {mac::kCFRunLoopCommonModes};
        ASSERT_TRUE(serveInModes(taps[i], common));
    }
    postMarkedMove(mac::kCGHIDEventTap, order.mark);
    EXPECT_TRUE(runMainRunLoopUntil(mac::NSDefaultRunLoopMode, [&] { return order.count == 3; }))
        << halvorin::testing::hung("the marked move reaching all three taps");
    ASSERT_EQ(order.count, 3);
    EXPECT_EQ(order.taps[0], 2);
    EXPECT_EQ(order.taps[1], 1);
    EXPECT_EQ(order.taps[2], 3);
    for (mac::CFMachPortRef tap : taps) giveUpTap(tap);
}

}  // namespace
}  // namespace contract
