// Device input through the simulated window server with the agent's tap
// installed: what the applications receive.
#include <gtest/gtest.h>

#include "engine/event_tap.h"
#include "engine/process_state.h"
#include "platform/sim/control/run_loop.h"
#include "platform/sim/control/window_server.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/fake_classifier.h"

namespace halvorin::testing {
namespace {

class DeviceInputTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        setCadMice({kCadMouseA, kCadMouseB});
        halvorin::installEventTap();
        sim::Journal::instance().clear();
        sim::setCursor(100, 200.5, 0x100);
    }
    static void press(std::uint64_t sender) { sim::deliverDeviceEvent(mac::kCGEventRightMouseDown, sender, 1, 0); }
    static void drag(std::uint64_t sender) { sim::deliverDeviceEvent(mac::kCGEventRightMouseDragged, sender, 1, 0); }
    static void lift(std::uint64_t sender) { sim::deliverDeviceEvent(mac::kCGEventRightMouseUp, sender, 1, 0); }
    static std::string app(const char* type, int button, std::uint64_t sender) {
        return std::string("app: ") + type + " button=" + std::to_string(button) + " sender=" +
               std::to_string(sender) + " pid=0 at=100,200.5 flags=0x100";
    }
};

TEST_F(DeviceInputTest, CadMouseClickBecomesMiddleClick) {
    press(kCadMouseA);
    drag(kCadMouseA);
    drag(kCadMouseA);
    EXPECT_EQ(halvorin::heldSender, kCadMouseA);
    lift(kCadMouseA);

    const std::string a = std::to_string(kCadMouseA);
    EXPECT_EQ(transcript(), (std::vector<std::string>{
                                "log: mapping: Converted event 3 to 25, sender " + a,
                                app("other-mouse-down", 2, kCadMouseA),
                                app("other-mouse-dragged", 2, kCadMouseA),
                                app("other-mouse-dragged", 2, kCadMouseA),
                                "log: mapping: Converted event 4 to 26, sender " + a,
                                app("other-mouse-up", 2, kCadMouseA),
                            }));
    EXPECT_EQ(halvorin::heldSender, 0u);
}

TEST_F(DeviceInputTest, OtherMouseClickPassesThrough) {
    press(kOtherMouse);
    drag(kOtherMouse);
    drag(kOtherMouse);
    lift(kOtherMouse);

    EXPECT_EQ(transcript(), (std::vector<std::string>{
                                app("right-mouse-down", 1, kOtherMouse),
                                app("right-mouse-dragged", 1, kOtherMouse),
                                app("right-mouse-dragged", 1, kOtherMouse),
                                app("right-mouse-up", 1, kOtherMouse),
                            }));
    EXPECT_EQ(classifierQueries(), std::vector<std::uint64_t>{kOtherMouse});
    EXPECT_EQ(sim::callbackCalls(halvorin::eventTap), 4u);
}

TEST_F(DeviceInputTest, SecondCadMouseStaysRightWhileFirstHolds) {
    press(kCadMouseA);
    press(kCadMouseB);
    drag(kCadMouseB);
    lift(kCadMouseB);
    EXPECT_EQ(halvorin::heldSender, kCadMouseA);
    drag(kCadMouseA);
    lift(kCadMouseA);

    const std::string a = std::to_string(kCadMouseA);
    EXPECT_EQ(transcript(), (std::vector<std::string>{
                                "log: mapping: Converted event 3 to 25, sender " + a,
                                app("other-mouse-down", 2, kCadMouseA),
                                app("right-mouse-down", 1, kCadMouseB),
                                app("right-mouse-dragged", 1, kCadMouseB),
                                app("right-mouse-up", 1, kCadMouseB),
                                app("other-mouse-dragged", 2, kCadMouseA),
                                "log: mapping: Converted event 4 to 26, sender " + a,
                                app("other-mouse-up", 2, kCadMouseA),
                            }));
}

// The simulated window server itself, as far as the tests above lean on it.

mac::CFMachPortRef callOrder[4];
std::size_t callCount = 0;

mac::CGEventRef recordingCallback(mac::CGEventTapProxy proxy, mac::CGEventType, mac::CGEventRef event, void*) {
    callOrder[callCount++] = reinterpret_cast<mac::CFMachPortRef>(proxy);
    return event;
}

mac::CGEventRef droppingCallback(mac::CGEventTapProxy, mac::CGEventType, mac::CGEventRef, void*) {
    return nullptr;
}

mac::CFMachPortRef attachedTap(mac::CGEventTapPlacement placement, mac::CGEventTapCallBack callback,
                               const char* mode) {
    mac::CFMachPortRef tap = mac::CGEventTapCreate(mac::kCGHIDEventTap, placement, mac::kCGEventTapOptionDefault,
                                                   mac::CGEventMaskBit(mac::kCGEventRightMouseDown), callback,
                                                   nullptr);
    mac::CFRunLoopSourceRef source = mac::CFMachPortCreateRunLoopSource(nullptr, tap, 0);
    mac::CFRunLoopAddSource(mac::CFRunLoopGetMain(), source, mac::constantString(mode));
    mac::CFRelease(source);
    return tap;
}

void giveUp(mac::CFMachPortRef tap) {
    mac::CFMachPortInvalidate(tap);
    mac::CFRelease(tap);
}

TEST_F(DeviceInputTest, WindowServerOrdersServesAndDrops) {
    halvorin::removeEventTap();
    callCount = 0;
    mac::CFMachPortRef first = attachedTap(mac::kCGHeadInsertEventTap, recordingCallback, "kCFRunLoopCommonModes");
    mac::CFMachPortRef head = attachedTap(mac::kCGHeadInsertEventTap, recordingCallback, "kCFRunLoopCommonModes");
    mac::CFMachPortRef tail = attachedTap(1, recordingCallback, "kCFRunLoopDefaultMode");

    press(kOtherMouse);
    ASSERT_EQ(callCount, 3u);
    EXPECT_EQ(callOrder[0], head);
    EXPECT_EQ(callOrder[1], first);
    EXPECT_EQ(callOrder[2], tail);

    // A source of the default mode alone is not served while a menu is open.
    callCount = 0;
    sim::RunLoop::main().setCurrentMode(sim::Mode::eventTracking);
    press(kOtherMouse);
    EXPECT_EQ(callCount, 2u);
    sim::RunLoop::main().setCurrentMode(sim::Mode::defaultMode);

    // A tap that returns null drops the event before the applications.
    mac::CFMachPortRef dropper = attachedTap(mac::kCGHeadInsertEventTap, droppingCallback, "kCFRunLoopCommonModes");
    callCount = 0;
    sim::Journal::instance().clear();
    press(kOtherMouse);
    EXPECT_EQ(callCount, 0u);
    EXPECT_TRUE(applicationEvents().empty());

    for (mac::CFMachPortRef tap : {first, head, tail, dropper}) {
        giveUp(tap);
    }
    EXPECT_EQ(sim::liveTapCount(), 0u);
}

}  // namespace
}  // namespace halvorin::testing
