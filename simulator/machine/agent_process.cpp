#include "simulator/machine/agent_process.h"

#include <pthread.h>
#include <signal.h>

#include <csignal>

#include "agent/agent_main.h"
#include "platform/sim/appkit_control.h"
#include "platform/sim/lifetime.h"
#include "simulator/machine/process_start.h"

namespace simulator::machine {

namespace {

sigset_t outsideSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int number : host::kOutsideSignals) {
        sigaddset(&set, number);
    }
    return set;
}

}  // namespace

AgentProcess::~AgentProcess() { stop(); }

void AgentProcess::swapDispositions(const Dispositions& next, Dispositions& previous) {
    for (std::size_t i = 0; i < std::size(host::kOutsideSignals); ++i) {
        ::sigaction(host::kOutsideSignals[i], &next[i], &previous[i]);
    }
}

void AgentProcess::launch() {
    if (signals_ == Signals::onlyWhenRaised) {
        for (std::size_t i = 0; i < std::size(host::kOutsideSignals); ++i) {
            ::sigaction(host::kOutsideSignals[i], nullptr, &world_[i]);
        }
    }
    startAgentProcess();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        turn_ = Turn::agent;
        stopRequested_ = false;
        ended_ = false;
        failure_ = nullptr;
    }
    running_ = true;
    sim::setMainLoopDriver([this] { return driverStep(); });
    // The new thread inherits the mask.
    const sigset_t blocked = outsideSignals();
    sigset_t mask;
    ::pthread_sigmask(SIG_BLOCK, &blocked, &mask);
    thread_ = std::thread([this] { body(); });
    ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    std::unique_lock<std::mutex> lock(mutex_);
    waitForWorld(lock);
    lock.unlock();
    if (signals_ == Signals::onlyWhenRaised) {
        // What main installed is the process's; the world's go back.
        swapDispositions(world_, process_);
    }
    reapIfEnded();
}

void AgentProcess::raise(int signal) {
    perform([this, signal] {
        Dispositions world{};
        if (signals_ == Signals::onlyWhenRaised) {
            swapDispositions(process_, world);
        }
        sigset_t just;
        sigemptyset(&just);
        sigaddset(&just, signal);
        ::pthread_sigmask(SIG_UNBLOCK, &just, nullptr);
        // A real signal, on the agent's own thread: its handler runs here
        // before raise returns, just as it would in the agent's process.
        std::raise(signal);
        ::pthread_sigmask(SIG_BLOCK, &just, nullptr);
        if (signals_ == Signals::onlyWhenRaised) {
            swapDispositions(world, process_);
        }
    });
}

void AgentProcess::body() {
    std::exception_ptr failure;
    try {
        halvorin::main();
    } catch (const sim::ProcessExit&) {
        // The agent ended through its termination sequence.
    } catch (const sim::MachineStopped&) {
        // The world was switched off under a running agent.
    } catch (...) {
        failure = std::current_exception();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    failure_ = failure;
    ended_ = true;
    turn_ = Turn::world;
    turnChanged_.notify_all();
}

// Called by the agent's main loop, on the agent's thread, between two pieces
// of work: hands the turn to the world and takes the next piece.
bool AgentProcess::driverStep() {
    std::function<void()> work;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        turn_ = Turn::world;
        turnChanged_.notify_all();
        turnChanged_.wait(lock, [this] { return turn_ == Turn::agent; });
        if (stopRequested_) {
            return false;
        }
        work = std::move(work_);
    }
    // May end the process (terminate throws through the main loop).
    work();
    return true;
}

void AgentProcess::waitForWorld(std::unique_lock<std::mutex>& lock) {
    turnChanged_.wait(lock, [this] { return turn_ == Turn::world; });
}

void AgentProcess::perform(std::function<void()> work) {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        work_ = std::move(work);
        turn_ = Turn::agent;
        turnChanged_.notify_all();
        waitForWorld(lock);
    }
    reapIfEnded();
}

void AgentProcess::stop() {
    if (!running_) {
        return;
    }
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!ended_) {
            stopRequested_ = true;
            turn_ = Turn::agent;
            turnChanged_.notify_all();
            waitForWorld(lock);
        }
    }
    reapIfEnded();
}

void AgentProcess::reapIfEnded() {
    std::exception_ptr failure;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!ended_) {
            return;
        }
        failure = failure_;
        failure_ = nullptr;
    }
    thread_.join();
    running_ = false;
    sim::setMainLoopDriver({});
    // On virtual time the world's handlers are in place already; on real
    // time the simulator's process ends with the agent's, whose handlers
    // stay until then, as a real process's do while it exits.
    if (endInspector_) {
        endInspector_();
    }
    startAgentProcess();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace simulator::machine
