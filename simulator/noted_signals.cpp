#include "simulator/noted_signals.h"

#include <atomic>

namespace simulator {

namespace {

std::atomic<int> noted{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may only write a lock-free value");

// Only a lock-free store: the handler may run on any thread, in the middle
// of anything.
extern "C" void noteSignal(int number) {
    int none = 0;
    noted.compare_exchange_strong(none, number);
}

}  // namespace

void noteSignals(std::span<const int> signals) {
    for (const int number : signals) {
        struct sigaction present {};
        if (::sigaction(number, nullptr, &present) != 0 || present.sa_handler != SIG_DFL) {
            continue;
        }
        struct sigaction noting {};
        noting.sa_handler = noteSignal;
        sigemptyset(&noting.sa_mask);
        // Not restarted: a call the simulator is blocked in (an open of a
        // FIFO nobody writes to, a write into a pipe nobody reads, a wait)
        // returns EINTR, so that the run can stop however it is blocked.
        // Every read and write of the simulator's own looks at the noted
        // signal when it is interrupted.
        noting.sa_flags = 0;
        ::sigaction(number, &noting, nullptr);
    }
}

int notedSignal() { return noted.load(); }

void takeDefaultAction(int number) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(number, &fallback, nullptr);
    sigset_t just;
    sigemptyset(&just);
    sigaddset(&just, number);
    ::pthread_sigmask(SIG_UNBLOCK, &just, nullptr);
    ::raise(number);
}

const char* signalName(int number) {
    switch (number) {
        case SIGHUP: return "HUP";
        case SIGINT: return "INT";
        case SIGQUIT: return "QUIT";
        case SIGTERM: return "TERM";
        case SIGUSR1: return "USR1";
        case SIGUSR2: return "USR2";
        case SIGALRM: return "ALRM";
        default: return "?";
    }
}

}  // namespace simulator
