// Signals sent to the simulator's process from outside (Ctrl-C, `kill`,
// `timeout`), noted by a handler rather than acted on wherever they land, so
// that the simulator acts on them at a moment of its own choosing: on
// virtual time it stops the run between two commands; on real time it first
// writes out its transcript and then takes the signal's default action
// itself.
#pragma once

#include <csignal>
#include <span>

namespace simulator {

// The signals someone outside may send to end a process, whose default
// action ends it: what the simulator takes care of.
inline constexpr int kOutsideSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM};

// The two that ask a process to stop: the ones a virtual-time run stops on.
inline constexpr int kStopSignals[] = {SIGINT, SIGTERM};

// From now on, for as long as the process lives, each of `signals` whose
// action is the default is noted instead (one the process was started
// ignoring stays ignored), and interrupts the call the process is blocked
// in (EINTR), which is not started again. Nothing puts the default back on its own: the
// simulator's process ends soon after its run, and a signal that arrives
// while it ends is noted and changes nothing, its exit status included.
void noteSignals(std::span<const int> signals);

// The first signal noted since the process started, or 0. Safe from any
// thread at any moment.
int notedSignal();

// Takes the default action of `signal` now: the default put back, the
// signal unblocked and raised. For a signal whose default action ends the
// process, this does not return.
void takeDefaultAction(int signal);

// "INT", "TERM", ...: the signal's name without its "SIG".
const char* signalName(int signal);

}  // namespace simulator
