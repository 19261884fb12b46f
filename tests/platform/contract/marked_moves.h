// Mouse moves that a contract case posts to the cursor's own position (so
// that nothing moves) with a mark of its own, and listen-only taps that count
// the marked moves reaching them: how a case sees which taps a posted event
// passes through, and when, without disturbing the machine's input.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "engine/quartz_event_services.h"
#include "tests/platform/contract/contract_services.h"
#include "tests/support/hang_guard.h"

namespace contract {

// The SDK's values (kCGEventTapOptionListenOnly, kCGEventMouseMoved,
// kCGEventSourceUserData, kCGTailAppendEventTap) for what the agent itself
// never uses.
inline constexpr mac::CGEventTapOptions kListenOnly = 1;
inline constexpr mac::CGEventTapPlacement kTailAppend = 1;
inline constexpr mac::CGEventType kMouseMoved = 5;
inline constexpr mac::CGEventField kUserDataField = 42;

// What a tap has seen of the moves that carry `mark` in their user-data
// field; any other input the machine has meanwhile is not counted.
struct MarkedMoves {
    std::int64_t mark = 0;
    int seen = 0;
};

// The callback of a counting tap; its user info is the MarkedMoves.
inline mac::CGEventRef countMarkedMoves(mac::CGEventTapProxy, mac::CGEventType type, mac::CGEventRef event,
                                        void* info) {
    auto* moves = static_cast<MarkedMoves*>(info);
    if (type == kMouseMoved && mac::CGEventGetIntegerValueField(event, kUserDataField) == moves->mark) {
        ++moves->seen;
    }
    return event;
}

// A listen-only tap of mouse moves at that location, counting into `moves`;
// null when the platform refuses it. Its source is not added anywhere yet.
inline mac::CFMachPortRef newCountingTap(mac::CGEventTapLocation location, MarkedMoves* moves) {
    return mac::CGEventTapCreate(location, mac::kCGHeadInsertEventTap, kListenOnly,
                                 mac::CGEventMaskBit(kMouseMoved), countMarkedMoves, moves);
}

// The tap's source added to the main run loop for each of `modes` in turn;
// false when the platform makes no source.
template <class Modes>
bool serveInModes(mac::CFMachPortRef tap, const Modes& modes) {
    mac::CFRunLoopSourceRef source = mac::CFMachPortCreateRunLoopSource(mac::kCFAllocatorDefault, tap, 0);
    if (source == nullptr) {
        return false;
    }
    for (mac::CFRunLoopMode mode : modes) {
        mac::CFRunLoopAddSource(mac::CFRunLoopGetMain(), source, mode);
    }
    mac::CFRelease(source);
    return true;
}

// Invalidated first: a tap released while valid would live on.
inline void giveUpTap(mac::CFMachPortRef tap) {
    if (tap != nullptr) {
        mac::CFMachPortInvalidate(tap);
        mac::CFRelease(tap);
    }
}

// Posts a mouse move carrying `mark` to where the cursor is, at that
// location of the event stream.
inline void postMarkedMove(mac::CGEventTapLocation location, std::int64_t mark) {
    mac::CGEventRef here = mac::CGEventCreate(nullptr);
    ASSERT_NE(here, nullptr);
    const mac::CGPoint cursor = mac::CGEventGetLocation(here);
    mac::CFRelease(here);
    mac::CGEventRef move = mac::CGEventCreateMouseEvent(nullptr, kMouseMoved, cursor, 0);
    ASSERT_NE(move, nullptr);
    mac::CGEventSetIntegerValueField(move, kUserDataField, mark);
    mac::CGEventPost(location, move);
    mac::CFRelease(move);
}

// Runs the main run loop in `mode` a little at a time until `reached` holds,
// and says whether it did before the hang guard ran out. Delivery through
// the window server takes a moment, and longer on a busy machine, so a case
// waits for the last tap it expects the event to reach rather than for a
// fixed time; what an earlier tap should not have seen it would have seen
// by then.
template <class Reached>
bool runMainRunLoopUntil(mac::NSRunLoopMode mode, Reached reached) {
    const auto deadline = std::chrono::steady_clock::now() + halvorin::testing::hangGuard();
    while (!reached()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        runMainRunLoopInMode(mode, 0.05);
    }
    return true;
}

}  // namespace contract
