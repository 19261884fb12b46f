#include "tests/agent/agent_fixture.h"

#include <csignal>

#include "agent/agent_main.h"
#include "engine/process_state.h"
#include "platform/sim/control/io_registry.h"
#include "platform/sim/control/lifetime.h"
#include "platform/sim/control/object.h"
#include "platform/sim/control/run_loop.h"
#include "platform/sim/control/window_server.h"
#include "simulator/machine/process_start.h"
#include "simulator/machine/transcript_format.h"
#include "tests/support/test_devices.h"

namespace halvorin::testing {

namespace {

std::vector<AgentTest::ReleaseSeen>& seenReleases() {
    static auto* seen = new std::vector<AgentTest::ReleaseSeen>;
    return *seen;
}

// A session-level tap of the test's own: the agent's synthetic release is
// posted at the session level, so it passes here, while device input has
// already passed the agent's HID-level tap.
mac::CGEventRef watchRelease(mac::CGEventTapProxy, mac::CGEventType type, mac::CGEventRef event, void*) {
    if (type == mac::kCGEventOtherMouseUp &&
        mac::CGEventGetIntegerValueField(event, mac::kEventFieldSenderID) == 0) {
        seenReleases().push_back({AgentTest::tap(), sim::RunLoop::main().timerCount()});
    }
    return event;
}

}  // namespace

void AgentTest::SetUp() {
    endProcess();
    sim::bootMachine();
}

void AgentTest::TearDown() {
    // Whatever the test did, in however many processes, the agent handed
    // every temporary object to a pool, released nothing twice and
    // invalidated every tap before letting go of it.
    EXPECT_EQ(sim::Ledger::instance().autoreleasedWithoutPool(), 0u);
    EXPECT_EQ(sim::Ledger::instance().overReleased(), 0u);
    EXPECT_EQ(sim::tapsReleasedWithoutInvalidation(), 0u);
    endProcess();
    sim::bootMachine();
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
}

void AgentTest::endProcess() {
    // The delegate lets its objects go while they are still alive; the rest
    // is reclaimed by the process start, as the kernel reclaims a dead
    // process.
    delegate_.reset();
    watcher_ = nullptr;
    seenReleases().clear();
    simulator::machine::startAgentProcess();
    exited_ = false;
}

void AgentTest::launch() {
    delegate_ = halvorin::launch();
    // The main loop's start, without the loop: with no driver on the
    // machine, `run` stops once the launch sequence has run.
    sim::setMainLoopDriver({});
    try {
        mac::run(mac::NSApp());
    } catch (const sim::MachineStopped&) {
    } catch (const sim::ProcessExit& exit) {
        EXPECT_EQ(exit.status, 0);
        exited_ = true;
    }
}

bool AgentTest::callout(const std::function<void()>& work) {
    EXPECT_FALSE(exited_) << "the agent process has already ended";
    try {
        sim::RunLoop::callout(work);
    } catch (const sim::ProcessExit& exit) {
        EXPECT_EQ(exit.status, 0);
        exited_ = true;
    }
    return exited_;
}

bool AgentTest::reconcile() {
    return callout([this] { delegate_->checkStatus(nullptr); });
}

bool AgentTest::wait(double seconds) {
    EXPECT_FALSE(exited_) << "the agent process has already ended";
    try {
        sim::RunLoop::main().advance(seconds);
    } catch (const sim::ProcessExit& exit) {
        EXPECT_EQ(exit.status, 0);
        exited_ = true;
    }
    return exited_;
}

bool AgentTest::choose(int row) {
    EXPECT_FALSE(exited_) << "the agent process has already ended";
    try {
        EXPECT_TRUE(sim::chooseMenuRow(row)) << "row " << row << " could not be chosen";
    } catch (const sim::ProcessExit& exit) {
        EXPECT_EQ(exit.status, 0);
        exited_ = true;
    }
    return exited_;
}

std::uint64_t AgentTest::plugCadMouse() {
    std::string error;
    sim::DeviceSetup device;
    device.properties = cadMouse();
    const std::uint64_t sender = sim::plugDevice(device, &error);
    EXPECT_NE(sender, 0u) << error;
    return sender;
}

void AgentTest::unplug(std::uint64_t sender) { EXPECT_TRUE(sim::unplugDevice(sender)); }

void AgentTest::press(std::uint64_t sender) {
    sim::deliverDeviceEvent(mac::kCGEventRightMouseDown, sender, 1, 0);
}

void AgentTest::release(std::uint64_t sender) {
    sim::deliverDeviceEvent(mac::kCGEventRightMouseUp, sender, 1, 0);
}

std::vector<std::string> AgentTest::journal() {
    std::vector<std::string> lines;
    for (const sim::Observation& o : sim::Journal::instance().entries()) {
        lines.push_back(simulator::machine::observationLine(o));
    }
    return lines;
}

std::vector<std::string> AgentTest::journal(const std::string& prefix) {
    std::vector<std::string> lines;
    for (std::string& l : journal()) {
        if (l.rfind(prefix, 0) == 0) {
            lines.push_back(std::move(l));
        }
    }
    return lines;
}

std::string AgentTest::tap() {
    switch (sim::tapState()) {
        case sim::TapState::absent: return "absent";
        case sim::TapState::enabled: return "enabled";
        case sim::TapState::disabled: return "disabled";
    }
    return "?";
}

AgentTest::Shown AgentTest::shown() {
    const sim::StatusSnapshot snapshot = sim::statusSnapshot();
    Shown out;
    if (snapshot.rows.size() >= 5) {
        out.state = snapshot.rows[0].title;
        out.toggle = snapshot.rows[3].title;
        out.settingsHidden = snapshot.rows[4].hidden;
    }
    out.toolTip = snapshot.toolTip;
    out.label = snapshot.label;
    out.icon = snapshot.image;
    return out;
}

void AgentTest::watchReleases() {
    watcher_ = mac::CGEventTapCreate(mac::kCGSessionEventTap, mac::kCGHeadInsertEventTap,
                                     mac::kCGEventTapOptionDefault,
                                     mac::CGEventMaskBit(mac::kCGEventOtherMouseUp), watchRelease, nullptr);
    ASSERT_NE(watcher_, nullptr);
    mac::CFRunLoopSourceRef source = mac::CFMachPortCreateRunLoopSource(nullptr, watcher_, 0);
    ASSERT_NE(source, nullptr);
    mac::CFRunLoopAddSource(mac::CFRunLoopGetMain(), source, mac::kCFRunLoopCommonModes);
    mac::CFRelease(source);
}

std::vector<AgentTest::ReleaseSeen> AgentTest::releasesSeen() const { return seenReleases(); }

}  // namespace halvorin::testing
