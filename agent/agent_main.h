// The process entry and the termination-signal handler.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace halvorin {

// Set to 1 by the SIGTERM/SIGINT handler and never cleared; the next
// reconciliation turns it into an orderly quit.
extern std::atomic<std::int32_t> terminationRequested;
static_assert(std::atomic<std::int32_t>::is_always_lock_free,
              "a signal handler may only write a lock-free flag");

// Stores 1 in terminationRequested and does nothing else, so it is safe at
// any moment of the main thread's work.
extern "C" void handleTerminationSignal(int signalNumber);

class AppDelegate;

// The entry point's steps before its main loop: the log, the signal
// handlers, the accessory application and its delegate. The caller owns the
// delegate for as long as the application runs; the delegate's own launch
// sequence follows when the main loop starts. Harnesses that drive the
// delegate between the steps of the world start the agent with this too.
std::unique_ptr<AppDelegate> launch();

// The agent's entry point: launch, then the main loop. The platform's real
// `main` calls it. Returns 0 if the run loop ever returns.
int main();

// The bundle identifier, which is also the log's subsystem.
inline constexpr const char* kBundleIdentifier = "org.halvorin.agent";

}  // namespace halvorin
