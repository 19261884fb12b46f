// The boundary between the front end and the simulated machine: the agent
// running on the simulated platform. The front end reads scenarios, keeps
// device names, checks what it can know by itself, and prints, compares or
// rewrites the transcript; a Machine carries out commands and writes the
// transcript's lines, one for each thing the outside world observes. The
// machine side formats every line: simulator/machine/transcript_format.h
// says what each looks like (docs/simulator.md, "The transcript", is the
// reference).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "simulator/scenario/command.h"
#include "simulator/transcript_sink.h"

namespace simulator {

enum class TimeMode { virtualTime, realTime };

class Machine {
public:
    virtual ~Machine() = default;

    // Carries out one command. It trusts its caller: every sender ID in it
    // is filled in (device names are only there for messages), and the
    // commands that need an agent come only while one runs, `launch` only
    // while none does (the front end's ScenarioRunner is the one place that
    // checks). Every line observed meanwhile goes to `transcript`, in the
    // order it happened. If the command cannot be carried out in the
    // machine's present state (a menu row it does not have, a wait past the
    // end of its clock, ...) it does nothing and returns the reason, which
    // the front end reports at the command's line; otherwise nullopt.
    //
    // On virtual time a `Wait` lets that much time pass, all of it, whatever
    // happens meanwhile; the front end hands a long wait over in slices when
    // it wants to look at something between two. In real time `Wait` never
    // arrives here: the front end sleeps itself and calls runDueTimers as
    // timers fall due.
    virtual std::optional<std::string> execute(const scenario::Command& command, TranscriptSink& transcript) = 0;

    // Virtual time: how much longer its clock runs before it ends.
    virtual std::chrono::nanoseconds clockLeft() const = 0;

    // Whether an agent process runs: launched, and not yet ended.
    virtual bool agentRunning() const = 0;

    // Real time only. When the earliest scheduled timer falls due, on the
    // steady clock; nullopt when no timer is scheduled.
    virtual std::optional<std::chrono::steady_clock::time_point> nextTimerDue() const = 0;

    // Real time only. Runs the main run loop for everything due by now:
    // fires the timers that are due, in order, and acts on any signal that
    // arrived.
    virtual void runDueTimers(TranscriptSink& transcript) = 0;

    // What the machine has to say beside the transcript (a defaults file
    // that reads as damaged, ...) since the last call: whole lines, each
    // free of control characters, for standard error after the program's
    // name.
    virtual std::vector<std::string> takeNotices() = 0;
};

// What the front end needs from the simulated platform as a whole.
class Platform {
public:
    virtual ~Platform() = default;

    // A machine as at boot: no devices, not trusted, cursor at 0 0 with no
    // flags, informational logging on, no failures, no agent. Its user
    // defaults live in `defaultsFile` when one is given (read at boot,
    // rewritten atomically at every write, so they survive across runs and
    // a kill at any moment), otherwise in memory for the run. One per
    // scenario run and one at a time; the front end destroys the previous
    // one before it asks for the next. On failure (a defaults file that
    // cannot be used) returns null and says why in `error`.
    virtual std::unique_ptr<Machine> newMachine(TimeMode time,
                                                const std::optional<std::string>& defaultsFile,
                                                std::string& error) = 0;

    // The status icon for that state as PNG bytes, 16 x 21 points at `scale`
    // pixels a point. On failure returns nullopt and says why in `error`.
    virtual std::optional<std::vector<std::uint8_t>> statusIconPNG(bool active, int scale,
                                                                   std::string& error) = 0;
};

}  // namespace simulator
