// The agent's process on the simulated machine.
//
// A real agent spends its life inside its main run loop, which only returns
// when the process ends; the simulator, though, hands it one command at a
// time. So the agent runs halvorin::main on a thread of its own, and the two
// sides take strict turns: the world hands the agent's main loop one piece
// of work, the agent runs it to completion (timers, tap callbacks, menu
// actions, all on its own main thread) and hands the turn back. Nothing ever
// runs on both sides at once, so a run is as deterministic as the scenario.
#pragma once

#include <signal.h>

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "simulator/noted_signals.h"

namespace simulator::machine {

class AgentProcess {
public:
    // How the handlers the agent installs for its signals meet the
    // simulator's own. Either way the agent's thread blocks the signals
    // sent from outside (simulator::kOutsideSignals), so that they land on the
    // world's thread, where the simulator waits for them.
    enum class Signals {
        // Virtual time: a signal sent from outside is the simulator's to
        // act on at every moment. The world's dispositions (what was in
        // place before the launch) are the process's, except while the
        // agent's main puts its own in place during the launch, and while
        // the `signal` command raises one for the agent, which reaches the
        // agent's handler and no other. Through both, the world's thread
        // blocks the outside signals, so one that comes then waits for the
        // world's dispositions.
        onlyWhenRaised,
        // Real time: the simulator's process is the agent's, and its
        // handlers are the process's from its launch to the simulator's end.
        processWide,
    };

    explicit AgentProcess(Signals signals) : signals_(signals) {}
    AgentProcess(const AgentProcess&) = delete;
    AgentProcess& operator=(const AgentProcess&) = delete;
    // A process still running is stopped, as switching the machine off does.
    ~AgentProcess();

    // Starts a new process and returns once it has finished launching and
    // its main loop waits for the world, or once it has ended.
    void launch();
    bool running() const { return running_; }

    // Runs `work` as one step of the outside world inside the agent's main
    // loop, on its main thread, and returns when it is done or the process
    // ended during it. Call only while running.
    void perform(std::function<void()> work);

    // Delivers `signal` to the running process, on its main thread, to its
    // own handler, as one step of the outside world.
    void raise(int signal);

    // Ends a running process without its termination sequence.
    void stop();

    // Called on the world's side each time a process has ended and unwound,
    // just before the kernel takes back whatever it still held: the one
    // moment at which what a process leaves behind can be looked at.
    void setEndInspector(std::function<void()> inspect) { endInspector_ = std::move(inspect); }

private:
    enum class Turn { world, agent };
    void body();
    bool driverStep();
    void waitForWorld(std::unique_lock<std::mutex>& lock);
    void reapIfEnded();
    // Puts one set of dispositions of the outside signals in place, keeping
    // what was there in `previous`.
    using Dispositions = struct sigaction[std::size(simulator::kOutsideSignals)];
    static void swapDispositions(const Dispositions& next, Dispositions& previous);
    static void raiseUnblocked(int signal);

    Signals signals_;
    Dispositions world_{};
    Dispositions process_{};

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable turnChanged_;
    Turn turn_ = Turn::world;
    std::function<void()> work_;
    bool stopRequested_ = false;
    bool ended_ = false;
    bool running_ = false;
    std::exception_ptr failure_;
    std::function<void()> endInspector_;
};

}  // namespace simulator::machine
