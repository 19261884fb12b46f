// Quartz events as the tap callback and the held-button release use them:
// a mouse event made at a point, its type and button number rewritten in
// place, its location, flags, source process and sender read back, and the
// current-state event that carries the cursor.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/quartz_event_services.h"
#include "tests/platform/contract/contract_services.h"
#include "tests/platform/contract/contract_test.h"

namespace contract {
namespace {

using EventsTest = ContractTest;
using OwnedEvent = mac::Strong<mac::CGEventRef>;

constexpr mac::CGMouseButton kRightButton = 1;
constexpr mac::CGEventFlags kCommandKey = 0x100000;

OwnedEvent mouseEvent(mac::CGEventType type, mac::CGPoint at, mac::CGMouseButton button) {
    return OwnedEvent::adopt(mac::CGEventCreateMouseEvent(nullptr, type, at, button));
}

std::int64_t field(const OwnedEvent& event, mac::CGEventField which) {
    return mac::CGEventGetIntegerValueField(event.get(), which);
}

TEST_F(EventsTest, AMouseEventIsRewrittenInPlace) {
    const OwnedEvent event = mouseEvent(mac::kCGEventRightMouseDown, {100.0, 200.0}, kRightButton);
    ASSERT_TRUE(event);
    // Button 1, as a right-button event from a device carries it (what a new
    // event holds there is the case below).
    mac::CGEventSetIntegerValueField(event.get(), mac::kCGMouseEventButtonNumber, 1);
    EXPECT_EQ(mac::CGEventGetType(event.get()), mac::kCGEventRightMouseDown);
    EXPECT_EQ(field(event, mac::kCGMouseEventButtonNumber), 1);
    EXPECT_EQ(mac::CGEventGetLocation(event.get()).x, 100.0);
    EXPECT_EQ(mac::CGEventGetLocation(event.get()).y, 200.0);

    // The conversion: two writes, and everything else stays.
    mac::CGEventSetType(event.get(), mac::kCGEventOtherMouseDown);
    mac::CGEventSetIntegerValueField(event.get(), mac::kCGMouseEventButtonNumber, mac::kCGMouseButtonCenter);
    EXPECT_EQ(mac::CGEventGetType(event.get()), mac::kCGEventOtherMouseDown);
    EXPECT_EQ(field(event, mac::kCGMouseEventButtonNumber), 2);
    EXPECT_EQ(mac::CGEventGetLocation(event.get()).x, 100.0);
    EXPECT_EQ(mac::CGEventGetLocation(event.get()).y, 200.0);

    mac::CGEventSetFlags(event.get(), kCommandKey);
    EXPECT_EQ(mac::CGEventGetFlags(event.get()), kCommandKey);
}

TEST_F(EventsTest, TheReleaseThatIsPostedCarriesTheMiddleButton) {
    // What releaseHeldMiddleButton makes: other mouse up, button 2.
    const OwnedEvent release = mouseEvent(mac::kCGEventOtherMouseUp, {12.0, 34.0}, mac::kCGMouseButtonCenter);
    ASSERT_TRUE(release);
    EXPECT_EQ(mac::CGEventGetType(release.get()), mac::kCGEventOtherMouseUp);
    EXPECT_EQ(field(release, mac::kCGMouseEventButtonNumber), 2);
    EXPECT_EQ(mac::CGEventGetLocation(release.get()).x, 12.0);
    EXPECT_EQ(mac::CGEventGetLocation(release.get()).y, 34.0);
}

TEST_F(EventsTest, TheButtonArgumentCountsOnlyForTheOtherMouseTypes) {
    // The header: the button is ignored unless the type is one of the
    // other-mouse types. A right-button event made with the centre button
    // is still the right button.
    SCOPED_TRACE(onlyAMacCanSettle("the documentation says the argument is ignored, not which number the field "
                                   "then holds; the simulator gives a right-button event button 1"));
    for (mac::CGEventType type :
         {mac::kCGEventRightMouseDown, mac::kCGEventRightMouseUp, mac::kCGEventRightMouseDragged}) {
        SCOPED_TRACE(type);
        const OwnedEvent event = mouseEvent(type, {1.0, 1.0}, mac::kCGMouseButtonCenter);
        ASSERT_TRUE(event);
        EXPECT_EQ(field(event, mac::kCGMouseEventButtonNumber), 1);
    }
}

TEST_F(EventsTest, AnEventThisProcessMadeNamesItAndNoDevice) {
    const OwnedEvent event = mouseEvent(mac::kCGEventRightMouseUp, {5.0, 5.0}, kRightButton);
    ASSERT_TRUE(event);
    {
        // The filter passes every event with a source process untouched; the
        // agent's own release must be one of them.
        SCOPED_TRACE(onlyAMacCanSettle("that a new event carries its maker's process ID in the source field "
                                       "before it is posted is not documented"));
        EXPECT_EQ(field(event, mac::kCGEventSourceUnixProcessID), currentProcessID());
    }
    {
        SCOPED_TRACE(onlyAMacCanSettle("field 87, the sender's registry entry ID, is not in the SDK; that an "
                                       "event no device sent holds 0 there is not documented"));
        EXPECT_EQ(field(event, mac::kEventFieldSenderID), 0);
    }
}

TEST_F(EventsTest, TheSourceAndSenderFieldsCanBeWrittenAndReadBack) {
    // How the real-layer benchmarks make an event look as a device's.
    SCOPED_TRACE(onlyAMacCanSettle("that a process may overwrite the source process and the undocumented sender "
                                   "field of an event it made is not documented"));
    const OwnedEvent event = mouseEvent(mac::kCGEventRightMouseDragged, {5.0, 5.0}, kRightButton);
    ASSERT_TRUE(event);
    mac::CGEventSetIntegerValueField(event.get(), mac::kCGEventSourceUnixProcessID, 0);
    mac::CGEventSetIntegerValueField(event.get(), mac::kEventFieldSenderID, 0x100000ABC);
    EXPECT_EQ(field(event, mac::kCGEventSourceUnixProcessID), 0);
    EXPECT_EQ(field(event, mac::kEventFieldSenderID), 0x100000ABC);
    EXPECT_EQ(mac::CGEventGetType(event.get()), mac::kCGEventRightMouseDragged);
}

TEST_F(EventsTest, TheCurrentStateEventHoldsTheCursor) {
    if (!CGWarpMouseCursorPosition({40.0, 30.0})) {
        GTEST_SKIP() << "the cursor cannot be moved here (no display)";
    }
    SCOPED_TRACE(onlyAMacCanSettle("that a new event from the default source takes the cursor's position is "
                                   "not documented; the held-button release relies on it"));
    const OwnedEvent current = OwnedEvent::adopt(mac::CGEventCreate(nullptr));
    ASSERT_TRUE(current);
    EXPECT_EQ(mac::CGEventGetLocation(current.get()).x, 40.0);
    EXPECT_EQ(mac::CGEventGetLocation(current.get()).y, 30.0);
}

TEST_F(EventsTest, NoEventReadsAsNothing) {
    // The headers: an invalid event has the location CGPointZero and no
    // flags. The release relies on it when no current-state event is made.
    EXPECT_EQ(mac::CGEventGetLocation(nullptr).x, 0.0);
    EXPECT_EQ(mac::CGEventGetLocation(nullptr).y, 0.0);
    EXPECT_EQ(mac::CGEventGetFlags(nullptr), 0u);
}

}  // namespace
}  // namespace contract
