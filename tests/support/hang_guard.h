// How long a C++ test waits for what it expects before it calls the wait a
// hang, as tests/support/hang_guard.py does for the scripted tests: never a
// claim about speed, only a bound on a test that would otherwise hang,
// long enough for the slowest build on a loaded two-core machine and
// multiplied by HALVORIN_TEST_TIME_SCALE (tests/CMakeLists.txt hands it to
// every test).
#pragma once

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace halvorin::testing {

// The limit of a wait that, in a quick build on a quiet machine, would
// never come near `base`.
inline std::chrono::milliseconds hangGuard(std::chrono::seconds base = std::chrono::seconds(60)) {
    const char* scale = std::getenv("HALVORIN_TEST_TIME_SCALE");
    const long factor = scale != nullptr && std::atol(scale) > 0 ? std::atol(scale) : 1;
    return std::chrono::duration_cast<std::chrono::milliseconds>(base) * factor;
}

// Polls `condition` until it holds (true) or hangGuard() has passed
// (false).
template <typename Condition>
bool waitUntil(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + hangGuard();
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The message for a wait that ran out: what was waited for, and how long.
inline std::string hung(const std::string& what) {
    return what + ": still waiting after " + std::to_string(hangGuard().count() / 1000) +
           " s (a hang guard; HALVORIN_TEST_TIME_SCALE scales it)";
}

}  // namespace halvorin::testing
