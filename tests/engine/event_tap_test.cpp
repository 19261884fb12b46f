#include "engine/event_tap.h"

#include <gtest/gtest.h>

#include <iterator>

#include "engine/held_button_release.h"
#include "engine/process_state.h"
#include "platform/sim/control/appkit.h"
#include "platform/sim/control/faults.h"
#include "platform/sim/control/log.h"
#include "platform/sim/control/run_loop.h"
#include "platform/sim/control/window_server.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/fake_classifier.h"

namespace halvorin::testing {
namespace {

using EventTapTest = EngineTest;

const std::string kActive = "CadMouse remapping active";

TEST_F(EventTapTest, InstallRemoveInstallMakesTwoTaps) {
    halvorin::installEventTap();
    ASSERT_NE(halvorin::eventTap, nullptr);
    EXPECT_TRUE(halvorin::isEventTapActive());
    EXPECT_EQ(sim::tapState(), sim::TapState::enabled);
    // Kept alive here so that the second tap cannot take its place.
    mac::CFMachPortRef first = halvorin::eventTap;
    mac::CFRetain(first);

    halvorin::removeEventTap();
    EXPECT_EQ(halvorin::eventTap, nullptr);
    EXPECT_FALSE(halvorin::isEventTapActive());
    EXPECT_EQ(sim::tapState(), sim::TapState::absent);
    EXPECT_EQ(sim::liveTapCount(), 0u);
    EXPECT_FALSE(mac::CGEventTapIsEnabled(first));

    halvorin::installEventTap();
    EXPECT_NE(halvorin::eventTap, nullptr);
    EXPECT_NE(halvorin::eventTap, first);
    EXPECT_EQ(sim::liveTapCount(), 1u);
    EXPECT_TRUE(halvorin::isEventTapActive());
    EXPECT_EQ(logMessages(), (std::vector<std::string>{kActive, kActive}));
    mac::CFRelease(first);
}

TEST_F(EventTapTest, FailedCreationLeavesNothingAndIsRetried) {
    // Each way the creation fails, switched on and off again.
    struct Cause {
        const char* name;
        void (*fails)(bool);
    };
    const Cause causes[] = {
        {"tap", [](bool on) { sim::setFault(sim::Fault::tapCreate, on); }},
        {"run-loop source", [](bool on) { sim::setFault(sim::Fault::runLoopSource, on); }},
        // The window server refuses a HID-level tap to a process without
        // Accessibility trust.
        {"untrusted process", [](bool on) { sim::setTrusted(!on); }},
    };
    for (const Cause& cause : causes) {
        SCOPED_TRACE(cause.name);
        sim::Journal::instance().clear();
        cause.fails(true);
        halvorin::installEventTap();
        EXPECT_EQ(halvorin::eventTap, nullptr);
        EXPECT_FALSE(halvorin::isEventTapActive());
        // A tap without a source would never deliver: it is given up.
        EXPECT_EQ(sim::liveTapCount(), 0u);
        EXPECT_EQ(sim::Ledger::instance().outstanding(), 0u) << sim::Ledger::instance().describe();
        EXPECT_TRUE(logMessages().empty());

        cause.fails(false);
        halvorin::installEventTap();
        EXPECT_TRUE(halvorin::isEventTapActive());
        EXPECT_EQ(logMessages(), std::vector<std::string>{kActive});
        halvorin::removeEventTap();
    }
}

TEST_F(EventTapTest, InstallWritesNothingWhileInfoLoggingIsOff) {
    sim::setInfoLogging(false);
    const std::size_t callsBefore = sim::infoMessageCalls();
    halvorin::installEventTap();
    EXPECT_TRUE(halvorin::isEventTapActive());
    EXPECT_EQ(sim::infoMessageCalls(), callsBefore);
    EXPECT_TRUE(logMessages().empty());
}

TEST_F(EventTapTest, RemoveIsHarmlessWithoutTapAndStopsDelivery) {
    halvorin::removeEventTap();
    halvorin::removeEventTap();
    EXPECT_EQ(halvorin::eventTap, nullptr);

    setCadMice({kCadMouseA});
    halvorin::installEventTap();
    halvorin::removeEventTap();
    halvorin::removeEventTap();
    sim::Journal::instance().clear();

    sim::deliverDeviceEvent(mac::kCGEventRightMouseDown, kCadMouseA, 1, 0);
    EXPECT_EQ(sim::totalCallbackCalls(), 0u);
    EXPECT_TRUE(classifierQueries().empty());
    ASSERT_EQ(applicationEvents().size(), 1u);
    EXPECT_EQ(applicationEvents()[0].type, mac::kCGEventRightMouseDown);
}

struct DisableRow {
    const char* what;
    mac::CGEventType notification;
    bool held;
    // Whether the process is still trusted when the notification comes.
    bool trusted;
    bool activeAfter;
    // Whether the process may post events then; without it the system drops
    // the release, which the applications never see.
    sim::PostEventAccess access = sim::PostEventAccess::followsTrust;
};

const DisableRow kDisables[] = {
    {"user input while held", mac::kCGEventTapDisabledByUserInput, true, true, false},
    {"user input, nothing held", mac::kCGEventTapDisabledByUserInput, false, true, false},
    {"timeout while held", mac::kCGEventTapDisabledByTimeout, true, true, true},
    {"timeout, nothing held", mac::kCGEventTapDisabledByTimeout, false, true, true},
    // A tap that lost its trust would only time out again: it stays off.
    // The release is posted all the same, and only a PostEvent grant of its
    // own lets it through.
    {"timeout while held, trust revoked", mac::kCGEventTapDisabledByTimeout, true, false, false},
    {"timeout while held, trust revoked, PostEvent granted", mac::kCGEventTapDisabledByTimeout, true, false, false,
     sim::PostEventAccess::granted},
    {"timeout, nothing held, trust revoked", mac::kCGEventTapDisabledByTimeout, false, false, false},
    {"user input while held, trust revoked", mac::kCGEventTapDisabledByUserInput, true, false, false},
    {"user input while held, trust revoked, PostEvent granted", mac::kCGEventTapDisabledByUserInput, true, false,
     false, sim::PostEventAccess::granted},
};

TEST_F(EventTapTest, DisabledTapReleasesTheHeldButton) {
    setCadMice({kCadMouseA});
    for (const DisableRow& row : kDisables) {
        SCOPED_TRACE(row.what);
        halvorin::removeEventTap();
        halvorin::heldSender = 0;
        sim::setTrusted(true);
        halvorin::installEventTap();
        sim::setCursor(10, 20, 0);
        if (row.held) {
            sim::deliverDeviceEvent(mac::kCGEventRightMouseDown, kCadMouseA, 1, 0);
            ASSERT_EQ(halvorin::heldSender, kCadMouseA);
        }
        sim::setTrusted(row.trusted);
        sim::setPostEventAccess(row.access);
        sim::Journal::instance().clear();
        sim::setCursor(64, 48, 0x40000);
        const std::size_t callsBefore = sim::callbackCalls(halvorin::eventTap);

        sim::disableTaps(row.notification);

        EXPECT_EQ(sim::callbackCalls(halvorin::eventTap), callsBefore + 1);
        EXPECT_EQ(halvorin::heldSender, 0u);
        EXPECT_NE(halvorin::eventTap, nullptr);
        EXPECT_EQ(halvorin::isEventTapActive(), row.activeAfter);
        EXPECT_EQ(sim::tapState(), row.activeAfter ? sim::TapState::enabled : sim::TapState::disabled);
        std::vector<std::string> expected;
        if (row.held && sim::mayPostEvents()) {
            expected.push_back("app: other-mouse-up button=2 sender=0 pid=" + std::to_string(sim::agentProcessID()) +
                               " at=64,48 flags=0x40000 posted");
        }
        EXPECT_EQ(transcript(), expected);

        // The former holder's drag and release no longer match; a disabled
        // tap does not even see them.
        sim::Journal::instance().clear();
        sim::deliverDeviceEvent(mac::kCGEventRightMouseDragged, kCadMouseA, 1, 0);
        sim::deliverDeviceEvent(mac::kCGEventRightMouseUp, kCadMouseA, 1, 0);
        EXPECT_EQ(sim::callbackCalls(halvorin::eventTap), callsBefore + (row.activeAfter ? 3 : 1));
        const std::string sender = std::to_string(kCadMouseA);
        EXPECT_EQ(transcript(), (std::vector<std::string>{
                                    "app: right-mouse-dragged button=1 sender=" + sender + " pid=0 at=64,48 flags=0x40000",
                                    "app: right-mouse-up button=1 sender=" + sender + " pid=0 at=64,48 flags=0x40000",
                                }));
    }
}

TEST_F(EventTapTest, TapNeverSeesItsOwnRelease) {
    halvorin::installEventTap();
    halvorin::heldSender = kCadMouseA;
    sim::Journal::instance().clear();

    halvorin::releaseHeldMiddleButton();
    ASSERT_EQ(applicationEvents().size(), 1u);
    EXPECT_EQ(applicationEvents()[0].type, mac::kCGEventOtherMouseUp);

    // Not even at the HID level, where the tap sits: other-mouse-up is not
    // among the types it receives, while right-mouse-up is.
    for (mac::CGEventType type : {mac::kCGEventOtherMouseUp, mac::kCGEventRightMouseUp}) {
        OwnedEvent event = OwnedEvent::adopt(mac::CGEventCreateMouseEvent(nullptr, type, {1, 1}, 2));
        mac::CGEventPost(mac::kCGHIDEventTap, event.get());
    }
    EXPECT_EQ(sim::callbackCalls(halvorin::eventTap), 1u);
    EXPECT_EQ(applicationEvents().size(), 3u);
}

// Another program's tap at the HID level, installed before the agent's,
// stands behind it: it sees a CadMouse's press only once it is converted.
mac::CGEventType typesSeen[4];
std::size_t typesSeenCount = 0;

mac::CGEventRef recordType(mac::CGEventTapProxy, mac::CGEventType type, mac::CGEventRef event, void*) {
    if (typesSeenCount < std::size(typesSeen)) typesSeen[typesSeenCount++] = type;
    return event;
}

TEST_F(EventTapTest, ATapInstalledEarlierSeesThePressOnlyConverted) {
    setCadMice({kCadMouseA});
    typesSeenCount = 0;
    mac::CFMachPortRef earlier = mac::CGEventTapCreate(
        mac::kCGHIDEventTap, mac::kCGHeadInsertEventTap, mac::kCGEventTapOptionListenOnly,
        mac::CGEventMaskBit(mac::kCGEventRightMouseDown) | mac::CGEventMaskBit(mac::kCGEventOtherMouseDown),
        recordType, nullptr);
    ASSERT_NE(earlier, nullptr);
    mac::CFRunLoopSourceRef source = mac::CFMachPortCreateRunLoopSource(nullptr, earlier, 0);
    mac::CFRunLoopAddSource(mac::CFRunLoopGetMain(), source, mac::kCFRunLoopCommonModes);
    mac::CFRelease(source);
    halvorin::installEventTap();

    sim::deliverDeviceEvent(mac::kCGEventRightMouseDown, kCadMouseA, 1, 0);

    ASSERT_EQ(typesSeenCount, 1u);
    EXPECT_EQ(typesSeen[0], mac::kCGEventOtherMouseDown);
    mac::CFMachPortInvalidate(earlier);
    mac::CFRelease(earlier);
}

TEST_F(EventTapTest, DeliversWhileTheMenuIsOpen) {
    setCadMice({kCadMouseA});
    halvorin::installEventTap();
    sim::RunLoop::main().setCurrentMode(sim::Mode::eventTracking);

    sim::deliverDeviceEvent(mac::kCGEventRightMouseDown, kCadMouseA, 1, 0);
    sim::deliverDeviceEvent(mac::kCGEventRightMouseUp, kCadMouseA, 1, 0);

    ASSERT_EQ(applicationEvents().size(), 2u);
    EXPECT_EQ(applicationEvents()[0].type, mac::kCGEventOtherMouseDown);
    EXPECT_EQ(applicationEvents()[1].type, mac::kCGEventOtherMouseUp);
}

}  // namespace
}  // namespace halvorin::testing
