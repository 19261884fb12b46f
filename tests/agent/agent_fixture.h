// A simulated machine with one agent process on it, for tests that drive the
// agent's delegate directly or run its entry point.
//
// Every test starts on a fresh machine: no devices, untrusted, defaults in
// memory and empty, no faults, and process-wide state as at a process start.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "agent/app_delegate.h"
#include "engine/quartz_event_services.h"
#include "platform/sim/control/appkit.h"
#include "platform/sim/control/journal.h"

namespace halvorin::testing {

class AgentTest : public ::testing::Test {
public:
    // "absent", "enabled" or "disabled": the agent's tap as the window
    // server sees it.
    static std::string tap();

    // For each synthetic release the agent posted: what its tap and the
    // run loop's timers were at that moment.
    struct ReleaseSeen {
        std::string tap;
        std::size_t timers;
    };

protected:
    void SetUp() override;
    void TearDown() override;

    // Ends the agent process, if one runs, and forgets everything it had, as
    // the end of a real process would; the machine (devices, trust, stored
    // defaults) stays.
    void endProcess();

    // Starts a process with the entry point's own launch and the start of
    // its main loop, but returns after the delegate's launch sequence, so
    // that the test can act between the steps of the world.
    void launch();
    // One callout of the main run loop; true if the process ended in it.
    bool callout(const std::function<void()>& work);
    // `checkStatus:` with a nil sender, as the launch and the toggle call it.
    bool reconcile();
    // Lets time pass on the main run loop; true if the process ended.
    bool wait(double seconds);
    // The user chooses a row of the status menu; true if the process ended.
    bool choose(int row);

    bool exited() const { return exited_; }
    AppDelegate& delegate() { return *delegate_; }

    // The machine's devices.
    static std::uint64_t plugCadMouse();
    static void unplug(std::uint64_t sender);
    // A press, drag or release of the right button of that device.
    static void press(std::uint64_t sender);
    static void release(std::uint64_t sender);

    // What the outside world saw since the last clearJournal, one line each,
    // as the simulator's transcript writes it: "app: other-mouse-down
    // button=2 sender=5 pid=0 at=0,0 flags=0x0", "log: mapping: CadMouse
    // remapping active", "prompt: accessibility", "open-url: URL",
    // "defaults: KEY=VALUE", "exit: 0".
    static std::vector<std::string> journal();
    // The same, only the lines that begin with `prefix`.
    static std::vector<std::string> journal(const std::string& prefix);
    // The line of an event from a device, and of the release the agent
    // posts, with the cursor where the tests leave it: 0 0, no flags.
    static std::string deviceEventLine(const char* type, int button, std::uint64_t sender) {
        return std::string("app: ") + type + " button=" + std::to_string(button) + " sender=" +
               std::to_string(sender) + " pid=0 at=0,0 flags=0x0";
    }
    static std::string postedRelease() { return "app: other-mouse-up button=2 sender=0 pid=4000 at=0,0 flags=0x0 posted"; }
    static void clearJournal() { sim::Journal::instance().clear(); }

    // The state as the status item shows it.
    struct Shown {
        std::string state;
        std::string toggle;
        bool settingsHidden = false;
        std::string toolTip;
        std::string label;
        mac::NSImageRef icon = nullptr;
    };
    static Shown shown();

    // Watches the agent's synthetic releases as they pass the session level.
    void watchReleases();
    std::vector<ReleaseSeen> releasesSeen() const;

private:
    std::unique_ptr<AppDelegate> delegate_;
    bool exited_ = false;
    mac::CFMachPortRef watcher_ = nullptr;
};

}  // namespace halvorin::testing
