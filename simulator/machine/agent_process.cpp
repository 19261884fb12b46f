#include "simulator/machine/agent_process.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <optional>

#include "agent/agent_main.h"
#include "platform/sim/control/appkit.h"
#include "platform/sim/control/lifetime.h"
#include "simulator/machine/process_start.h"

namespace simulator::machine {

namespace {

sigset_t outsideSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int number : simulator::kOutsideSignals) {
        sigaddset(&set, number);
    }
    return set;
}

// Dispositions are the process's, not a thread's: while the agent's are in
// place, any thread that has a signal unblocked would run the agent's
// handler for a signal sent from outside. So the world's thread keeps the
// outside signals blocked for as long as that lasts (the agent's thread
// always does); one that comes meanwhile waits, pending, and is the world's
// once its own dispositions are back.
class OutsideSignalsBlocked {
public:
    OutsideSignalsBlocked() {
        const sigset_t blocked = outsideSignals();
        ::pthread_sigmask(SIG_BLOCK, &blocked, &previous_);
    }
    ~OutsideSignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    OutsideSignalsBlocked(const OutsideSignalsBlocked&) = delete;
    OutsideSignalsBlocked& operator=(const OutsideSignalsBlocked&) = delete;

private:
    sigset_t previous_;
};

// While `raise` delivers a signal to the agent, that one signal goes to
// handOver, which hands the agent's handler the signal raised and nothing
// else: the agent's thread must unblock the signal for raise to deliver it,
// and in that moment one of the same number sent from outside can land
// there too. That one is kept back and sent again once the world's
// disposition is in place. A handler can only reach static storage; raise
// runs on one thread at a time.
std::atomic<int> raising{0};
std::atomic<int> keptBack{0};
struct sigaction agentsDisposition {};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may only use a lock-free value");

extern "C" void handOver(int number, siginfo_t* info, void* context) {
    int expected = number;
    if (!raising.compare_exchange_strong(expected, 0)) {
        keptBack.store(number);
        return;
    }
    if ((agentsDisposition.sa_flags & SA_SIGINFO) != 0) {
        agentsDisposition.sa_sigaction(number, info, context);
    } else {
        agentsDisposition.sa_handler(number);
    }
}

bool isHandler(const struct sigaction& disposition) {
    if ((disposition.sa_flags & SA_SIGINFO) != 0) return disposition.sa_sigaction != nullptr;
    return disposition.sa_handler != SIG_DFL && disposition.sa_handler != SIG_IGN;
}

std::size_t indexOf(int signal) {
    for (std::size_t i = 0; i < std::size(simulator::kOutsideSignals); ++i) {
        if (simulator::kOutsideSignals[i] == signal) return i;
    }
    return std::size(simulator::kOutsideSignals);
}

}  // namespace

AgentProcess::~AgentProcess() { stop(); }

void AgentProcess::swapDispositions(const Dispositions& next, Dispositions& previous) {
    for (std::size_t i = 0; i < std::size(simulator::kOutsideSignals); ++i) {
        ::sigaction(simulator::kOutsideSignals[i], &next[i], &previous[i]);
    }
}

void AgentProcess::launch() {
    std::optional<OutsideSignalsBlocked> whileLaunching;
    if (signals_ == Signals::onlyWhenRaised) {
        // From the agent's main, which puts its handlers in place, until the
        // world's are back.
        whileLaunching.emplace();
        for (std::size_t i = 0; i < std::size(simulator::kOutsideSignals); ++i) {
            ::sigaction(simulator::kOutsideSignals[i], nullptr, &world_[i]);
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
    {
        // The new thread inherits the mask.
        const OutsideSignalsBlocked forTheAgentsThread;
        thread_ = std::thread([this] { body(); });
    }
    std::unique_lock<std::mutex> lock(mutex_);
    waitForWorld(lock);
    lock.unlock();
    if (signals_ == Signals::onlyWhenRaised) {
        // What main installed is the process's; the world's go back.
        swapDispositions(world_, process_);
        whileLaunching.reset();
    }
    reapIfEnded();
}

void AgentProcess::raise(int signal) {
    if (signals_ == Signals::processWide) {
        perform([signal] { raiseUnblocked(signal); });
        return;
    }
    const std::size_t index = indexOf(signal);
    if (index == std::size(simulator::kOutsideSignals) || !isHandler(process_[index])) {
        // No handler of the agent's to hand it to: its own disposition
        // (ignored, or the default action, which ends the simulator's
        // process as it would the agent's) takes it.
        const OutsideSignalsBlocked blocked;
        perform([this, signal] {
            Dispositions world{};
            swapDispositions(process_, world);
            raiseUnblocked(signal);
            swapDispositions(world, process_);
        });
        return;
    }
    const OutsideSignalsBlocked blocked;
    perform([this, signal, index] {
        agentsDisposition = process_[index];
        struct sigaction handing {};
        handing.sa_sigaction = handOver;
        handing.sa_mask = process_[index].sa_mask;
        handing.sa_flags = SA_SIGINFO | (process_[index].sa_flags & SA_RESTART);
        struct sigaction world {};
        ::sigaction(signal, &handing, &world);
        raising.store(signal);
        raiseUnblocked(signal);
        raising.store(0);
        ::sigaction(signal, &world, nullptr);
        // Pending, with every thread blocking it, until the world's thread
        // unblocks it: then its disposition takes it.
        if (const int number = keptBack.exchange(0)) ::kill(::getpid(), number);
    });
}

// A real signal, on the calling thread (the agent's): its handler runs there
// before raise returns, just as it would in the agent's process.
void AgentProcess::raiseUnblocked(int signal) {
    sigset_t just;
    sigemptyset(&just);
    sigaddset(&just, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &just, nullptr);
    std::raise(signal);
    ::pthread_sigmask(SIG_BLOCK, &just, nullptr);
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
