// The event tap in a process that is not trusted for Accessibility, as a CI
// runner's is: the window server refuses the HID-level tap. Granting trust,
// and what a tap then receives, cannot be driven on a real Mac from a test;
// those cases are the simulator's own (tests/engine, tests/agent).
#include <gtest/gtest.h>

#include "engine/quartz_event_services.h"
#include "platform/accessibility.h"
#include "tests/platform/contract_test.h"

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

}  // namespace
}  // namespace contract
