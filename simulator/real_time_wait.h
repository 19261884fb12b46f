// What real time has of its own: waiting. The simulator sleeps until a
// moment comes or input arrives, whichever is first, and fires the
// machine's timers as they fall due meanwhile; a signal sent from outside
// wakes it. Everything else of a real-time run is the command loop's.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <variant>

#include "simulator/machine.h"
#include "simulator/transcript_sink.h"

namespace simulator {

class RealTimeWait {
public:
    using Clock = std::chrono::steady_clock;
    enum class Woke {
        timers,       // timers that fell due fired
        deadline,     // the moment came
        input,        // the descriptor can be read
        interrupted,  // a signal arrived
    };

    RealTimeWait(Machine& machine, TranscriptSink& transcript) : machine_(machine), transcript_(transcript) {}

    // Sleeps until the earliest of `deadline` (none: no end), input on
    // `descriptor` (-1: none) and the next timer, or until a signal
    // arrives. Timers that are due fire before anything else, one due at
    // the very moment of the deadline included, and their lines go to the
    // transcript. When it cannot wait at all, says why.
    std::variant<Woke, std::string> once(std::optional<Clock::time_point> deadline, int descriptor);

private:
    Machine& machine_;
    TranscriptSink& transcript_;
};

}  // namespace simulator
