// The simulated AppKit as the agent relies on it: who keeps which object,
// what the main run loop serves in which mode, and what a user's click on
// the status menu does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/appkit_services.h"
#include "platform/sim/control/appkit.h"
#include "platform/sim/control/journal.h"
#include "platform/sim/control/lifetime.h"
#include "platform/sim/control/object.h"
#include "platform/sim/control/run_loop.h"

namespace halvorin::testing {
namespace {

using mac::Selector;
using sim::Observation;

// A delegate that only notes what it was sent.
class RecordingDelegate final : public mac::ApplicationDelegate {
public:
    struct Call {
        std::string what;
        mac::NSObjectRef argument;
        std::size_t poolDepth;
        sim::Mode mode;
    };
    void applicationDidFinishLaunching(mac::NSObjectRef n) override { note("launched", n); }
    void applicationWillTerminate(mac::NSObjectRef n) override {
        note("willTerminate", n);
        if (terminateAgainOnTerminate) {
            mac::terminate(mac::NSApp(), nullptr);
        }
    }
    void toggleEnabled(mac::NSObjectRef s) override { note("toggleEnabled", s); }
    void openPermissions(mac::NSObjectRef s) override { note("openPermissions", s); }
    void checkStatus(mac::NSObjectRef s) override {
        note("checkStatus", s);
        if (terminateOnCheckStatus) {
            mac::terminate(mac::NSApp(), nullptr);
        }
    }

    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const Call& call : calls) {
            out.push_back(call.what);
        }
        return out;
    }
    std::vector<Call> calls;
    bool terminateAgainOnTerminate = false;
    bool terminateOnCheckStatus = false;

private:
    void note(const char* what, mac::NSObjectRef argument) {
        calls.push_back({what, argument, sim::Ledger::instance().poolDepth(),
                         sim::RunLoop::main().currentMode()});
    }
};

class AppKitSim : public ::testing::Test {
protected:
    void SetUp() override { sim::bootMachine(); }
    void TearDown() override { sim::bootMachine(); }
    static void endProcess() {
        sim::endProcess();
        sim::Journal::instance().clear();
    }
    static std::size_t count(Observation::What what) {
        std::size_t n = 0;
        for (const Observation& o : sim::Journal::instance().entries()) {
            n += o.what == what ? 1 : 0;
        }
        return n;
    }
    static mac::NSStringRef text(const char* utf8) { return mac::constantString(utf8); }

    // A status item with a menu of: "State" (no action), separator,
    // "Toggle" (toggleEnabled to the delegate), "Hidden" (openPermissions,
    // hidden), "Quit" (terminate to the application, key "q").
    mac::Strong<mac::NSStatusItemRef> buildStatusItem() {
        mac::AutoreleasePool pool;
        mac::NSApplicationRef app = mac::sharedApplication();
        mac::setDelegate(app, &delegate);
        auto item = mac::Strong<mac::NSStatusItemRef>::retain(
            mac::statusItemWithLength(mac::systemStatusBar(), mac::NSVariableStatusItemLength));
        mac::NSMenuRef menu = mac::newMenu();
        mac::addItemWithTitle(menu, text("State"), Selector::none, text(""));
        mac::addItem(menu, mac::separatorItem());
        mac::setTarget(mac::addItemWithTitle(menu, text("Toggle"), Selector::toggleEnabled, text("")),
                       &delegate);
        mac::NSMenuItemRef hidden =
            mac::addItemWithTitle(menu, text("Hidden"), Selector::openPermissions, text(""));
        mac::setTarget(hidden, &delegate);
        mac::setHidden(hidden, true);
        mac::setTarget(mac::addItemWithTitle(menu, text("Quit"), Selector::terminate, text("q")), app);
        mac::setMenu(item.get(), menu);
        mac::CFRelease(menu);
        return item;
    }

    RecordingDelegate delegate;
};

TEST_F(AppKitSim, StatusItemStaysInTheBarOnlyWhileSomeoneHoldsIt) {
    {
        mac::AutoreleasePool pool;
        mac::statusItemWithLength(mac::systemStatusBar(), mac::NSVariableStatusItemLength);
        EXPECT_TRUE(sim::statusSnapshot().present);
    }
    EXPECT_FALSE(sim::statusSnapshot().present);

    mac::Strong<mac::NSStatusItemRef> kept;
    {
        mac::AutoreleasePool pool;
        kept = mac::Strong<mac::NSStatusItemRef>::retain(
            mac::statusItemWithLength(mac::systemStatusBar(), mac::NSVariableStatusItemLength));
    }
    ASSERT_TRUE(sim::statusSnapshot().present);
    EXPECT_EQ(sim::statusSnapshot().length, -1.0);
    kept.reset();
    EXPECT_FALSE(sim::statusSnapshot().present);
    EXPECT_EQ(sim::Ledger::instance().outstanding(), 0u) << sim::Ledger::instance().describe();
}

TEST_F(AppKitSim, ItemKeepsMenuAndMenuKeepsRowsUntilTheItemGoes) {
    mac::Strong<mac::NSStatusItemRef> item = buildStatusItem();
    const sim::StatusSnapshot shot = sim::statusSnapshot();
    ASSERT_TRUE(shot.hasMenu);
    ASSERT_EQ(shot.rows.size(), 5u);
    EXPECT_EQ(shot.rows[0].title, "State");
    EXPECT_EQ(shot.rows[0].action, Selector::none);
    EXPECT_EQ(shot.rows[0].target, sim::ActionTarget::none);
    EXPECT_TRUE(shot.rows[1].separator);
    EXPECT_EQ(shot.rows[2].action, Selector::toggleEnabled);
    EXPECT_EQ(shot.rows[2].target, sim::ActionTarget::delegate);
    EXPECT_TRUE(shot.rows[3].hidden);
    EXPECT_EQ(shot.rows[4].keyEquivalent, "q");
    EXPECT_EQ(shot.rows[4].target, sim::ActionTarget::application);
    EXPECT_EQ(sim::Ledger::instance().outstanding(sim::Kind::menuItem), 5u);

    item.reset();
    EXPECT_EQ(sim::Ledger::instance().outstanding(sim::Kind::menu), 0u);
    EXPECT_EQ(sim::Ledger::instance().outstanding(sim::Kind::menuItem), 0u);
    EXPECT_EQ(sim::Ledger::instance().outstanding(sim::Kind::statusBarButton), 0u);
    EXPECT_EQ(sim::Ledger::instance().overReleased(), 0u);
}

TEST_F(AppKitSim, ButtonKeepsTheTextsItWasGivenAndReadsTheToolTipBack) {
    mac::Strong<mac::NSStatusItemRef> item = buildStatusItem();
    mac::NSStatusBarButtonRef button = mac::button(item.get());
    {
        mac::AutoreleasePool pool;
        mac::setToolTip(button, mac::stringByAppendingString(text("Halvorin \u2014 "), text("Enabled")));
    }
    // The autoreleased string is gone from the pool; the button kept its own.
    EXPECT_EQ(sim::statusSnapshot().toolTip, "Halvorin \u2014 Enabled");
    mac::setAccessibilityLabel(button, mac::toolTip(button));
    EXPECT_EQ(sim::statusSnapshot().label, "Halvorin \u2014 Enabled");
    EXPECT_EQ(mac::toolTip(button), mac::toolTip(button));
    EXPECT_FALSE(sim::statusSnapshot().image);
}

TEST_F(AppKitSim, ChoosingARowSendsItsActionToItsTargetWithTheRowAsSender) {
    mac::Strong<mac::NSStatusItemRef> item = buildStatusItem();
    ASSERT_TRUE(sim::openMenu());
    EXPECT_EQ(sim::RunLoop::main().currentMode(), sim::Mode::eventTracking);

    EXPECT_TRUE(sim::chooseMenuRow(3));
    ASSERT_EQ(delegate.calls.size(), 1u);
    EXPECT_EQ(delegate.calls[0].what, "toggleEnabled");
    EXPECT_NE(delegate.calls[0].argument, nullptr);
    // Inside a callout of its own, after the menu closed.
    EXPECT_GE(delegate.calls[0].poolDepth, 1u);
    EXPECT_EQ(delegate.calls[0].mode, sim::Mode::defaultMode);
    EXPECT_FALSE(sim::menuIsOpen());
}

TEST_F(AppKitSim, RowsThatCannotActDoNothing) {
    mac::Strong<mac::NSStatusItemRef> item = buildStatusItem();
    struct Case {
        int row;
        bool chosen;
    };
    for (const Case c : {Case{1, true}, Case{2, true}, Case{4, false}, Case{0, false}, Case{6, false}}) {
        SCOPED_TRACE(c.row);
        ASSERT_TRUE(sim::openMenu());
        EXPECT_EQ(sim::chooseMenuRow(c.row), c.chosen);
        // A hidden or missing row leaves the menu open; a chosen one closes it.
        EXPECT_EQ(sim::menuIsOpen(), !c.chosen);
        sim::closeMenu();
    }
    EXPECT_TRUE(delegate.calls.empty());
}

TEST_F(AppKitSim, QuitRowTerminatesThroughTheApplication) {
    mac::Strong<mac::NSStatusItemRef> item = buildStatusItem();
    try {
        sim::chooseMenuRow(5);
        FAIL() << "terminate returned";
    } catch (const sim::ProcessExit& exit) {
        EXPECT_EQ(exit.status, 0);
    }
    EXPECT_EQ(delegate.names(), std::vector<std::string>{"willTerminate"});
    EXPECT_EQ(count(Observation::What::processExited), 1u);
}

TEST_F(AppKitSim, TerminateDuringTerminationEndsTheProcessOnce) {
    mac::setDelegate(mac::sharedApplication(), &delegate);
    delegate.terminateAgainOnTerminate = true;
    EXPECT_THROW(mac::terminate(mac::NSApp(), nullptr), sim::ProcessExit);
    EXPECT_EQ(delegate.names(), std::vector<std::string>{"willTerminate"});
    EXPECT_EQ(count(Observation::What::processExited), 1u);
}

TEST_F(AppKitSim, ActionWithoutATargetGoesUpTheResponderChain) {
    mac::setDelegate(mac::sharedApplication(), &delegate);
    sim::dispatchAction(Selector::openPermissions, sim::ActionTarget::none, nullptr);
    // The application answers only terminate; the delegate never does.
    sim::dispatchAction(Selector::toggleEnabled, sim::ActionTarget::application, nullptr);
    sim::dispatchAction(Selector::terminate, sim::ActionTarget::delegate, nullptr);
    EXPECT_EQ(delegate.names(), std::vector<std::string>{"openPermissions"});
    EXPECT_THROW(sim::dispatchAction(Selector::terminate, sim::ActionTarget::none, nullptr), sim::ProcessExit);
    EXPECT_EQ(delegate.names(), (std::vector<std::string>{"openPermissions", "willTerminate"}));
}

TEST_F(AppKitSim, NoMenuNoChoice) {
    EXPECT_FALSE(sim::openMenu());
    EXPECT_FALSE(sim::chooseMenuRow(1));
    EXPECT_EQ(sim::RunLoop::main().currentMode(), sim::Mode::defaultMode);
}

TEST_F(AppKitSim, RunLaunchesInACalloutThenStepsTheWorldUntilItStops) {
    mac::NSApplicationRef app = mac::sharedApplication();
    mac::setDelegate(app, &delegate);
    int steps = 0;
    sim::setMainLoopDriver([&] {
        EXPECT_EQ(delegate.names(), std::vector<std::string>{"launched"});
        return ++steps < 3;
    });
    EXPECT_THROW(mac::run(app), sim::MachineStopped);
    EXPECT_EQ(steps, 3);
    ASSERT_EQ(delegate.calls.size(), 1u);
    EXPECT_EQ(delegate.calls[0].argument, nullptr);
    EXPECT_GE(delegate.calls[0].poolDepth, 1u);

    sim::setMainLoopDriver({});
    EXPECT_THROW(mac::run(app), sim::MachineStopped);
}

TEST_F(AppKitSim, ActivationPolicyIsRecordedAndForgottenWithTheProcess) {
    EXPECT_EQ(mac::NSApp(), nullptr);
    mac::NSApplicationRef app = mac::sharedApplication();
    EXPECT_EQ(mac::sharedApplication(), app);
    EXPECT_EQ(mac::NSApp(), app);
    mac::setActivationPolicy(app, mac::NSApplicationActivationPolicyAccessory);
    EXPECT_EQ(sim::activationPolicy(), 1);
    endProcess();
    EXPECT_EQ(mac::NSApp(), nullptr);
    EXPECT_EQ(sim::activationPolicy(), -1);
}

// --- Timers and run-loop modes -----------------------------------------------

class Timers : public AppKitSim {
protected:
    // The item goes while its objects are alive, before they are reclaimed.
    void TearDown() override {
        item.reset();
        AppKitSim::TearDown();
    }
    std::size_t fired() const {
        std::size_t n = 0;
        for (const auto& call : delegate.calls) {
            n += call.what == "checkStatus" ? 1 : 0;
        }
        return n;
    }
    mac::NSTimerRef schedule(bool common) {
        mac::AutoreleasePool pool;
        mac::NSTimerRef timer =
            mac::scheduledTimerWithTimeInterval(1.0, &delegate, Selector::checkStatus, nullptr, true);
        if (common) {
            mac::addTimer(mac::mainRunLoop(), timer, mac::NSRunLoopCommonModes);
        }
        // Only the run loop keeps it once the pool is gone.
        return timer;
    }
    void openStatusMenu() {
        item = buildStatusItem();
        ASSERT_TRUE(sim::openMenu());
    }
    mac::Strong<mac::NSStatusItemRef> item;
};

TEST_F(Timers, DefaultModeTimerWaitsWhileTheMenuIsOpen) {
    schedule(false);
    openStatusMenu();
    sim::RunLoop::main().advance(3.0);
    EXPECT_EQ(fired(), 0u);
    sim::closeMenu();
    // Late: fires once at once, then keeps its own one-second beat.
    sim::RunLoop::main().advance(0.0);
    EXPECT_EQ(fired(), 1u);
    sim::RunLoop::main().advance(1.0);
    EXPECT_EQ(fired(), 2u);
}

TEST_F(Timers, CommonModesTimerFiresWhileTheMenuIsOpen) {
    mac::NSTimerRef timer = schedule(true);
    openStatusMenu();
    sim::RunLoop::main().advance(3.0);
    EXPECT_EQ(fired(), 3u);
    ASSERT_FALSE(delegate.calls.empty());
    EXPECT_EQ(delegate.calls.back().argument, static_cast<mac::NSObjectRef>(timer));
    EXPECT_EQ(delegate.calls.back().mode, sim::Mode::eventTracking);
    sim::closeMenu();
    sim::RunLoop::main().advance(2.0);
    EXPECT_EQ(fired(), 5u);
    // Registered twice, kept once.
    EXPECT_EQ(sim::RunLoop::main().timerCount(), 1u);
}

TEST_F(Timers, WaitsWrittenAsDecimalFractionsAddUpExactly) {
    // The clock starts from zero: the machine has just booted.
    schedule(true);
    // In binary floating point ten tenths are 0.9999999999999999.
    for (int i = 0; i < 9; ++i) {
        sim::RunLoop::main().advance(0.1);
    }
    EXPECT_EQ(fired(), 0u);
    sim::RunLoop::main().advance(0.1);
    EXPECT_EQ(fired(), 1u);
    EXPECT_EQ(sim::RunLoop::main().now(), 1.0);
    // A timer scheduled at a fraction of a second keeps its beat too.
    sim::RunLoop::main().advance(0.3);
    schedule(false);
    for (int i = 0; i < 10; ++i) {
        sim::RunLoop::main().advance(0.1);
    }
    // The first timer at 2 s, the second at 2.3 s: the tenth wait ends there.
    EXPECT_EQ(fired(), 3u);
}

TEST_F(Timers, InvalidatedTimerNeverFiresAgainAndIsLetGo) {
    mac::NSTimerRef timer = schedule(true);
    sim::RunLoop::main().advance(1.0);
    EXPECT_EQ(fired(), 1u);
    mac::invalidate(timer);
    EXPECT_EQ(sim::RunLoop::main().timerCount(), 0u);
    EXPECT_EQ(sim::Ledger::instance().outstanding(sim::Kind::timer), 0u);
    sim::RunLoop::main().advance(5.0);
    EXPECT_EQ(fired(), 1u);
}

TEST_F(Timers, ANonPositiveIntervalIsTakenAsTheShortestOne) {
    mac::AutoreleasePool pool;
    mac::NSTimerRef timer =
        mac::scheduledTimerWithTimeInterval(0.0, &delegate, Selector::checkStatus, nullptr, false);
    sim::RunLoop::main().advance(1.0);
    EXPECT_EQ(fired(), 1u);  // one-shot: fired once, then gone
    EXPECT_EQ(sim::RunLoop::main().timerCount(), 0u);
    mac::invalidate(timer);
}

TEST_F(Timers, AShortPositiveIntervalIsKept) {
    // Only an interval of zero or less is replaced; 50 us stays 50 us.
    mac::AutoreleasePool pool;
    mac::NSTimerRef timer =
        mac::scheduledTimerWithTimeInterval(0.00005, &delegate, Selector::checkStatus, nullptr, true);
    sim::RunLoop::main().advance(0.0001);
    EXPECT_EQ(fired(), 2u);
    mac::invalidate(timer);
}

TEST_F(Timers, ATimerWhoseCallEndsTheProcessKeepsNoReferenceOfTheRunLoops) {
    // The process ends inside the timer's own call, as a quit after a
    // signal does: what the run loop held for the call is given back.
    delegate.terminateOnCheckStatus = true;
    mac::NSTimerRef timer = schedule(true);
    const long held = sim::objectFrom(timer)->retainCount();
    EXPECT_THROW(sim::RunLoop::main().advance(1.0), sim::ProcessExit);
    EXPECT_EQ(fired(), 1u);
    EXPECT_EQ(sim::objectFrom(timer)->retainCount(), held);
}

TEST_F(Timers, TimersOfAnEndedProcessAreForgotten) {
    schedule(true);
    // Reclaiming the process's objects takes its timers off the run loop,
    // even before the process's bookkeeping is forgotten.
    sim::Ledger::instance().reclaimAll();
    EXPECT_EQ(sim::RunLoop::main().timerCount(), 0u);
    sim::RunLoop::main().advance(2.0);
    EXPECT_EQ(fired(), 0u);
}

// --- Workspace and trust ----------------------------------------------------------

TEST_F(AppKitSim, OnlyAWellFormedUrlIsMadeAndOpened) {
    mac::AutoreleasePool pool;
    const char* settings =
        "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";
    struct Case {
        const char* text;
        bool url;
    };
    for (const Case c : {Case{settings, true}, Case{"https://example.org/a%20b", true},
                         Case{"relative/path", true}, Case{"", false}, Case{"has space:x", false},
                         Case{"1x:y", false}, Case{"bad%zzescape", false}, Case{"trailing%2", false},
                         Case{"caf\u00e9:x", false}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(mac::URLWithString(text(c.text)) != nullptr, c.url);
    }
    EXPECT_FALSE(mac::openURL(mac::sharedWorkspace(), nullptr));
    EXPECT_TRUE(mac::openURL(mac::sharedWorkspace(), mac::URLWithString(text(settings))));
    const auto& entries = sim::Journal::instance().entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].what, Observation::What::urlOpened);
    EXPECT_EQ(entries[0].text, settings);
}

TEST_F(AppKitSim, PromptOnlyWhenUntrustedAndAskedFor) {
    mac::AutoreleasePool pool;
    const mac::NSStringRef keys[] = {mac::kAXTrustedCheckOptionPrompt};
    const mac::CFTypeRef yes[] = {mac::kCFBooleanTrue};
    const mac::CFTypeRef other[] = {text("true")};
    mac::CFDictionaryRef ask = mac::dictionaryWithObjects(yes, keys, 1);
    mac::CFDictionaryRef notBoolean = mac::dictionaryWithObjects(other, keys, 1);
    mac::CFDictionaryRef empty = mac::dictionaryWithObjects(nullptr, nullptr, 0);

    EXPECT_FALSE(mac::AXIsProcessTrustedWithOptions(notBoolean));
    EXPECT_FALSE(mac::AXIsProcessTrustedWithOptions(empty));
    EXPECT_FALSE(mac::AXIsProcessTrustedWithOptions(nullptr));
    EXPECT_EQ(count(Observation::What::trustPrompt), 0u);
    EXPECT_FALSE(mac::AXIsProcessTrustedWithOptions(ask));
    EXPECT_EQ(count(Observation::What::trustPrompt), 1u);

    sim::setTrusted(true);
    EXPECT_TRUE(mac::AXIsProcessTrustedWithOptions(ask));
    EXPECT_TRUE(mac::AXIsProcessTrusted());
    EXPECT_EQ(count(Observation::What::trustPrompt), 1u);
    EXPECT_EQ(sim::trustQueries(), 6u);
}

TEST_F(AppKitSim, TrustOutlivesTheProcessButItsQueriesDoNot) {
    sim::setTrusted(true);
    mac::AXIsProcessTrusted();
    EXPECT_EQ(sim::trustQueries(), 1u);
    endProcess();
    EXPECT_EQ(sim::trustQueries(), 0u);
    EXPECT_TRUE(sim::trusted());
}

}  // namespace
}  // namespace halvorin::testing
