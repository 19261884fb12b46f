// The remap filter, called directly as the tap would call it.
#include "engine/remap_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/process_state.h"
#include "platform/sim/control/log.h"
#include "platform/sim/control/quartz_event.h"
#include "platform/sim/control/window_server.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/fake_classifier.h"

namespace halvorin::testing {
namespace {

using mac::CGEventType;

constexpr CGEventType kDown = mac::kCGEventRightMouseDown;
constexpr CGEventType kUp = mac::kCGEventRightMouseUp;
constexpr CGEventType kDrag = mac::kCGEventRightMouseDragged;
constexpr CGEventType kUntouched = 0;

constexpr std::uint64_t S = kCadMouseA;  // the sender of the event
constexpr std::uint64_t H = kCadMouseB;  // another CadMouse

class RemapFilterTest : public EngineTest {
protected:
    // An event with more in it than the filter looks at, so that "untouched"
    // means every field, the location and the flags.
    static OwnedEvent richEvent(CGEventType type, std::uint64_t sender, std::int64_t button = 1,
                                std::int64_t pid = 0) {
        sim::setCursor(12.5, -3.25, 0x80120);
        OwnedEvent event = deviceEvent(type, sender, button, pid);
        mac::CGEventSetIntegerValueField(event.get(), 0, 77);   // event number
        mac::CGEventSetIntegerValueField(event.get(), 1, 2);    // click state
        mac::CGEventSetIntegerValueField(event.get(), 100, -5);
        mac::CGEventSetIntegerValueField(event.get(), sim::kEventFieldCount - 1, 9);
        return event;
    }
    static sim::EventState stateOf(const OwnedEvent& event) { return sim::eventFrom(event.get())->state(); }
    static mac::CGEventRef filter(CGEventType type, const OwnedEvent& event) {
        return halvorin::remapTapCallback(nullptr, type, event.get(), nullptr);
    }
    static std::string converted(CGEventType from, CGEventType to, std::uint64_t sender) {
        return "Converted event " + std::to_string(from) + " to " + std::to_string(to) + ", sender " +
               std::to_string(sender);
    }
};

enum class Holder { none, sender, other };

std::uint64_t idOf(Holder holder) {
    return holder == Holder::none ? 0 : holder == Holder::sender ? S : H;
}

struct TransitionRow {
    Holder before;
    CGEventType type;
    bool senderIsCadMouse;
    CGEventType leavesAs;  // kUntouched: bit for bit as delivered
    Holder after;
    bool logged;
};

// Every state, event and classifier answer, for an event that passes the gate.
const TransitionRow kTransitions[] = {
    {Holder::none, kDown, true, mac::kCGEventOtherMouseDown, Holder::sender, true},
    {Holder::none, kDown, false, kUntouched, Holder::none, false},
    {Holder::none, kUp, true, kUntouched, Holder::none, false},
    {Holder::none, kUp, false, kUntouched, Holder::none, false},
    {Holder::none, kDrag, true, kUntouched, Holder::none, false},
    {Holder::none, kDrag, false, kUntouched, Holder::none, false},
    // The holder presses again: it converts again and keeps holding; a
    // press the classifier no longer accepts stays a right press.
    {Holder::sender, kDown, true, mac::kCGEventOtherMouseDown, Holder::sender, true},
    {Holder::sender, kDown, false, kUntouched, Holder::sender, false},
    {Holder::sender, kDrag, true, mac::kCGEventOtherMouseDragged, Holder::sender, false},
    {Holder::sender, kDrag, false, mac::kCGEventOtherMouseDragged, Holder::sender, false},
    // Releases are not classified: the holder's converts whatever the
    // classifier would say now.
    {Holder::sender, kUp, true, mac::kCGEventOtherMouseUp, Holder::none, true},
    {Holder::sender, kUp, false, mac::kCGEventOtherMouseUp, Holder::none, true},
    // One holder at a time.
    {Holder::other, kDown, true, kUntouched, Holder::other, false},
    {Holder::other, kDown, false, kUntouched, Holder::other, false},
    {Holder::other, kUp, true, kUntouched, Holder::other, false},
    {Holder::other, kUp, false, kUntouched, Holder::other, false},
    {Holder::other, kDrag, true, kUntouched, Holder::other, false},
    {Holder::other, kDrag, false, kUntouched, Holder::other, false},
};

TEST_F(RemapFilterTest, StateMachine) {
    for (const TransitionRow& row : kTransitions) {
        SCOPED_TRACE(::testing::Message() << "held by " << static_cast<int>(row.before) << ", type " << row.type
                                        << ", CadMouse " << row.senderIsCadMouse);
        sim::Journal::instance().clear();
        resetClassifier();
        if (row.senderIsCadMouse) {
            setCadMice({S, H});
        } else {
            setCadMice({H});
        }
        halvorin::heldSender = idOf(row.before);

        OwnedEvent event = richEvent(row.type, S);
        sim::EventState expected = stateOf(event);
        if (row.leavesAs != kUntouched) {
            expected.type = row.leavesAs;
            expected.fields[mac::kCGMouseEventButtonNumber] = mac::kCGMouseButtonCenter;
        }

        EXPECT_EQ(filter(row.type, event), event.get());

        EXPECT_TRUE(stateOf(event) == expected) << "type " << stateOf(event).type << ", button "
                                                << stateOf(event).fields[mac::kCGMouseEventButtonNumber];
        EXPECT_EQ(halvorin::heldSender, idOf(row.after));
        EXPECT_EQ(classifierQueries(), row.type == kDown ? std::vector<std::uint64_t>{S}
                                                         : std::vector<std::uint64_t>{});
        std::vector<std::string> expectedLog;
        if (row.logged) {
            expectedLog.push_back(converted(row.type, row.leavesAs, S));
        }
        EXPECT_EQ(logMessages(), expectedLog);
        EXPECT_TRUE(applicationEvents().empty());
    }
}

struct GateRow {
    const char* what;
    CGEventType type;
    std::uint64_t sender;
    std::int64_t button;
    std::int64_t pid;
    std::uint64_t held;  // chosen so that the event would convert but for the gate
};

const GateRow kGated[] = {
    {"press with no sender", kDown, 0, 1, 0, 0},
    {"drag with no sender", kDrag, 0, 1, 0, 0},
    {"release with no sender", kUp, 0, 1, 0, 0},
    {"press of button 2", kDown, S, 2, 0, S},
    {"press of button 0", kDown, S, 0, 0, 0},
    {"drag of button 2", kDrag, S, 2, 0, S},
    {"release of button 2", kUp, S, 2, 0, S},
    {"press posted by a process", kDown, S, 1, 321, 0},
    {"drag posted by a process", kDrag, S, 1, 321, S},
    {"release posted by a process", kUp, S, 1, 321, S},
};

TEST_F(RemapFilterTest, GateLeavesEverythingElseAlone) {
    for (const GateRow& row : kGated) {
        SCOPED_TRACE(row.what);
        sim::Journal::instance().clear();
        resetClassifier();
        // Even a classifier that accepted sender 0 would not open the gate.
        setCadMice({S, 0});
        halvorin::heldSender = row.held;

        OwnedEvent event = richEvent(row.type, row.sender, row.button, row.pid);
        const sim::EventState before = stateOf(event);

        EXPECT_EQ(filter(row.type, event), event.get());

        EXPECT_TRUE(stateOf(event) == before);
        EXPECT_EQ(halvorin::heldSender, row.held);
        // Every press is classified before the gate, with the sender as read.
        EXPECT_EQ(classifierQueries(), row.type == kDown ? std::vector<std::uint64_t>{row.sender}
                                                         : std::vector<std::uint64_t>{});
        EXPECT_TRUE(logMessages().empty());
    }
}

TEST_F(RemapFilterTest, NotificationsReturnTheirEventArgument) {
    for (CGEventType notification : {mac::kCGEventTapDisabledByTimeout, mac::kCGEventTapDisabledByUserInput}) {
        OwnedEvent event = richEvent(notification, 0);
        const sim::EventState before = stateOf(event);
        // No tap exists here: re-enabling a null tap has no effect.
        EXPECT_EQ(filter(notification, event), event.get());
        EXPECT_TRUE(stateOf(event) == before);
    }
    EXPECT_TRUE(applicationEvents().empty());
    EXPECT_TRUE(logMessages().empty());
}

TEST_F(RemapFilterTest, NothingIsFormattedWhileInfoLoggingIsOff) {
    setCadMice({S});
    sim::setInfoLogging(false);
    const std::size_t callsBefore = sim::infoMessageCalls();

    OwnedEvent down = richEvent(kDown, S);
    OwnedEvent up = richEvent(kUp, S);
    filter(kDown, down);
    filter(kUp, up);

    EXPECT_EQ(mac::CGEventGetType(down.get()), mac::kCGEventOtherMouseDown);
    EXPECT_EQ(mac::CGEventGetType(up.get()), mac::kCGEventOtherMouseUp);
    EXPECT_EQ(sim::infoMessageCalls(), callsBefore);
    EXPECT_TRUE(logMessages().empty());
}

}  // namespace
}  // namespace halvorin::testing
