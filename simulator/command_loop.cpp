#include "simulator/command_loop.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <variant>

#include "simulator/noted_signals.h"
#include "simulator/real_time_wait.h"
#include "simulator/scenario_runner.h"

namespace simulator {

using namespace scenario;

namespace {

// A long wait on virtual time goes to the machine in slices of this much,
// and between two the loop looks for a signal. Slicing changes nothing
// else: every timer fires at its time, in the same order.
constexpr std::chrono::nanoseconds kWaitSlice = std::chrono::seconds(10'000);

}  // namespace

class CommandLoop::Run {
public:
    Run(CommandLoop& loop, CommandSource& source)
        : loop_(loop), source_(source), runner_(loop.machine_, source.name()),
          realTime_(loop.machine_, loop.transcript_) {}

    LoopEnd go() {
        while (true) {
            CommandSource::Next next = source_.next();
            if (const auto* failure = std::get_if<CommandSource::Failure>(&next)) {
                // A reading a signal cut short is the stop it asks for.
                if (const int signal = simulator::notedSignal()) return {LoopEnd::How::signalled, signal};
                report(*failure);
                return {LoopEnd::How::failed};
            }
            if (const auto* await = std::get_if<CommandSource::AwaitInput>(&next)) {
                if (auto end = passRealTime(std::nullopt, await->descriptor)) return *end;
                continue;
            }
            if (std::holds_alternative<CommandSource::End>(next)) break;
            if (auto end = perform(std::get<ScenarioCommand>(next))) return *end;
        }
        // On real time the simulator's process is the agent's: past the end
        // of its input it lives on while the agent does.
        if (realTime()) {
            while (loop_.machine_.agentRunning()) {
                if (auto end = passRealTime(std::nullopt, -1)) return *end;
            }
        }
        return {LoopEnd::How::finished};
    }

private:
    bool realTime() const { return loop_.time_ == TimeMode::realTime; }

    void report(const CommandSource::Failure& failure) {
        if (const auto* diagnostic = std::get_if<Diagnostic>(&failure)) {
            loop_.messages_.report(*diagnostic);
        } else {
            loop_.messages_.complain(std::get<std::string>(failure));
        }
    }

    std::optional<LoopEnd> perform(const ScenarioCommand& command) {
        loop_.transcript_.commandBegins(command.expected);
        std::optional<Diagnostic> error;
        if (const auto* wait = std::get_if<Wait>(&command.command)) {
            if (realTime()) {
                // The reader bounds a wait (scenario::kLongestWait).
                using Clock = RealTimeWait::Clock;
                const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(wait->duration);
                return passRealTime(deadline, -1);
            }
            error = waitOnVirtualTime(command, wait->duration);
        } else {
            error = runner_.run(command, loop_.transcript_);
        }
        loop_.messages_.passOn(loop_.machine_.takeNotices());
        if (error) {
            loop_.messages_.report(*error);
            return LoopEnd{LoopEnd::How::failed};
        }
        // An agent that ends within its own launch has ended all the same.
        if (std::holds_alternative<Launch>(command.command)) agentWasRunning_ = true;
        return settle();
    }

    // A long wait goes to the machine in slices, so that a signal can stop
    // the run between two. One that would run past the end of the clock
    // goes whole: the machine refuses it, and no time passes.
    std::optional<Diagnostic> waitOnVirtualTime(const ScenarioCommand& command, std::chrono::nanoseconds duration) {
        if (duration > loop_.machine_.clockLeft()) return runner_.run(command, loop_.transcript_);
        for (std::chrono::nanoseconds left = duration;;) {
            const std::chrono::nanoseconds slice = std::min(left, kWaitSlice);
            ScenarioCommand part{Wait{slice}, command.line, {}, {}};
            if (auto error = runner_.run(part, loop_.transcript_)) return error;
            left -= slice;
            if (left.count() == 0 || simulator::notedSignal() != 0) return std::nullopt;
        }
    }

    // After a command, or a round of timers on real time: whether the run
    // is over. On real time the transcript so far goes out first, and the
    // end of the agent comes before a signal: one that arrives while the
    // agent ends changes nothing.
    std::optional<LoopEnd> settle() {
        if (realTime()) {
            loop_.transcript_.flush();
            const bool running = loop_.machine_.agentRunning();
            if (agentWasRunning_ && !running) return LoopEnd{LoopEnd::How::agentEnded};
            agentWasRunning_ = running;
        }
        if (const int signal = simulator::notedSignal()) return LoopEnd{LoopEnd::How::signalled, signal};
        // A transcript that cannot be written out ends the run: what would
        // follow would be lost too.
        if (loop_.messages_.outputFailed()) return LoopEnd{LoopEnd::How::failed};
        return std::nullopt;
    }

    // Real time passes until `deadline` (none: until the run is over), or
    // until input can be read on `descriptor`, the timers firing as they
    // fall due.
    std::optional<LoopEnd> passRealTime(std::optional<RealTimeWait::Clock::time_point> deadline, int descriptor) {
        while (true) {
            const auto woke = realTime_.once(deadline, descriptor);
            if (const auto* problem = std::get_if<std::string>(&woke)) {
                loop_.messages_.complain(*problem);
                return LoopEnd{LoopEnd::How::failed};
            }
            // A signal (the wait interrupted) went to the agent's handlers,
            // whose effect comes with the next timer, or was noted for us.
            if (auto end = settle()) return end;
            const RealTimeWait::Woke why = std::get<RealTimeWait::Woke>(woke);
            if (why == RealTimeWait::Woke::deadline || why == RealTimeWait::Woke::input) return std::nullopt;
        }
    }

    CommandLoop& loop_;
    CommandSource& source_;
    ScenarioRunner runner_;
    RealTimeWait realTime_;
    bool agentWasRunning_ = false;
};

CommandLoop::CommandLoop(Machine& machine, TimeMode time, TranscriptSink& transcript, Messages& messages)
    : machine_(machine), time_(time), transcript_(transcript), messages_(messages) {}

LoopEnd CommandLoop::run(CommandSource& source) { return Run(*this, source).go(); }

}  // namespace simulator
