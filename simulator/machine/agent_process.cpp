#include "simulator/machine/agent_process.h"

#include <csignal>

#include "agent/agent_main.h"
#include "platform/sim/appkit_control.h"
#include "platform/sim/lifetime.h"
#include "simulator/machine/process_start.h"

namespace simulator::machine {

AgentProcess::~AgentProcess() { stop(); }

void AgentProcess::launch() {
    resetAgentProcessState();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        turn_ = Turn::agent;
        stopRequested_ = false;
        ended_ = false;
        failure_ = nullptr;
    }
    running_ = true;
    sim::setMainLoopDriver([this] { return driverStep(); });
    thread_ = std::thread([this] { body(); });
    std::unique_lock<std::mutex> lock(mutex_);
    waitForWorld(lock);
    lock.unlock();
    reapIfEnded();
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
    // A process's signal handlers end with it.
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    if (endInspector_) {
        endInspector_();
    }
    sim::endProcess();
    resetAgentProcessState();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace simulator::machine
