#include "simulator/real_time_wait.h"

#include <poll.h>

#include <cerrno>
#include <cstring>

namespace simulator {

std::variant<RealTimeWait::Woke, std::string> RealTimeWait::once(std::optional<Clock::time_point> deadline,
                                                                  int descriptor) {
    while (true) {
        const Clock::time_point now = Clock::now();
        std::optional<Clock::time_point> next = machine_.nextTimerDue();
        if (next && *next <= now) {
            machine_.runDueTimers(transcript_);
            return Woke::timers;
        }
        if (deadline && now >= *deadline) return Woke::deadline;
        if (deadline && (!next || *deadline < *next)) next = deadline;

        int timeout = -1;
        if (next) {
            const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(*next - now).count();
            timeout = milliseconds > 60'000 ? 60'000 : static_cast<int>(milliseconds);
        }
        pollfd watched{descriptor, POLLIN, 0};
        const int ready = ::poll(descriptor >= 0 ? &watched : nullptr, descriptor >= 0 ? 1 : 0, timeout);
        if (ready < 0 && errno == EINTR) return Woke::interrupted;
        if (ready < 0) return std::string("cannot wait for input: ") + std::strerror(errno);
        if (ready > 0) return Woke::input;
        // Slept its time: the next round finds the timer or the deadline due.
    }
}

}  // namespace simulator
