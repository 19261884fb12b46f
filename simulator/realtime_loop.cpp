#include "simulator/realtime_loop.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <variant>

#include "host/noted_signals.h"
#include "simulator/scenario/lexer.h"
#include "simulator/scenario_runner.h"

namespace simulator {

using namespace scenario;

namespace {

using Clock = std::chrono::steady_clock;

class Session {
public:
    Session(Machine& machine, const RealtimeInput& input, std::ostream& out, std::ostream& err)
        : machine_(machine), input_(input), out_(out), err_(err), sink_(out),
          runner_(machine, input.name), reader_(input.name) {}

    int run() {
        if (input_.file) {
            if (auto status = runFile()) return *status;
        } else if (auto status = readCommands()) {
            return *status;
        }
        // At the end of the input the agent keeps running until it ends.
        while (machine_.agentRunning()) {
            if (auto status = waitUntil(std::nullopt, -1).status) return *status;
        }
        return 0;
    }

private:
    struct Wake {
        std::optional<int> status;  // the run is over
        bool inputReady = false;
    };

    // After a command or a round of timers: the transcript out, the end of
    // the agent noticed (the simulator's process was the agent's, and a
    // signal while it ends changes nothing), or a signal that was held back
    // acted on.
    std::optional<int> settle() {
        out_.flush();
        const bool running = machine_.agentRunning();
        if (agentWasRunning_ && !running) return 0;
        agentWasRunning_ = running;
        return actOnSignal();
    }

    // A signal sent from outside while its default action was held back:
    // taken now that the transcript so far is out. It ends the process.
    std::optional<int> actOnSignal() {
        const int signal = host::notedSignal();
        if (signal == 0) return std::nullopt;
        out_.flush();
        err_.flush();
        host::takeDefaultAction(signal);
        return 128 + signal;
    }

    // Sleeps until `deadline`, or until input is readable on `descriptor`
    // (when it is not -1), firing timers as they fall due.
    Wake waitUntil(std::optional<Clock::time_point> deadline, int descriptor) {
        while (true) {
            const Clock::time_point now = Clock::now();
            std::optional<Clock::time_point> next = machine_.nextTimerDue();
            // Timers first: one due at the very end of a wait fires within it.
            if (next && *next <= now) {
                machine_.runDueTimers(sink_);
                if (auto status = settle()) return {status, false};
                continue;
            }
            if (deadline && now >= *deadline) return {};
            if (deadline && (!next || *deadline < *next)) next = deadline;

            int timeout = -1;
            if (next) {
                const auto milliseconds =
                    std::chrono::ceil<std::chrono::milliseconds>(*next - now).count();
                timeout = milliseconds > 60'000 ? 60'000 : static_cast<int>(milliseconds);
            }
            pollfd watched{descriptor, POLLIN, 0};
            const int ready = ::poll(descriptor >= 0 ? &watched : nullptr, descriptor >= 0 ? 1 : 0, timeout);
            if (ready < 0 && errno != EINTR) {
                err_ << "halvorin-sim: cannot wait for input: " << std::strerror(errno) << '\n';
                return {2, false};
            }
            // A signal (EINTR) went to the agent's handlers, whose effect
            // comes with the next timer, or was held back for us.
            if (auto status = actOnSignal()) return {status, false};
            if (ready > 0) return {std::nullopt, true};
        }
    }

    std::optional<int> perform(const ScenarioCommand& command) {
        if (const auto* wait = std::get_if<Wait>(&command.command)) {
            // The reader bounds a wait (scenario::kLongestWait).
            const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                     std::chrono::duration<double>(wait->seconds));
            return waitUntil(deadline, -1).status;
        }
        if (auto error = runner_.run(command, sink_)) {
            out_.flush();
            err_ << error->text() << '\n';
            return 2;
        }
        // An agent that ends within its own launch has ended all the same.
        if (std::holds_alternative<Launch>(command.command)) agentWasRunning_ = true;
        return settle();
    }

    std::optional<int> feed(const LineSplitter::Piece& line) {
        IncrementalReader::Line read = reader_.feed(line.text, line.ended);
        if (read.error) {
            out_.flush();
            err_ << read.error->text() << '\n';
            return 2;
        }
        if (read.command) return perform(*read.command);
        return std::nullopt;
    }

    std::optional<int> runFile() {
        while (true) {
            auto next = input_.file->next();
            if (auto* failure = std::get_if<ScenarioStream::Failure>(&next)) {
                out_.flush();
                if (const auto* diagnostic = std::get_if<Diagnostic>(failure)) {
                    err_ << diagnostic->text() << '\n';
                } else {
                    err_ << "halvorin-sim: " << std::get<std::string>(*failure) << '\n';
                }
                return 2;
            }
            const auto& command = std::get<std::optional<ScenarioCommand>>(next);
            if (!command) return std::nullopt;
            if (auto status = perform(*command)) return status;
        }
    }

    std::optional<int> readCommands() {
        LineSplitter lines;
        char chunk[1 << 16];
        while (true) {
            while (auto line = lines.next()) {
                if (auto status = feed(*line)) return status;
            }
            const Wake wake = waitUntil(std::nullopt, input_.descriptor);
            if (wake.status) return wake.status;
            const ssize_t count = ::read(input_.descriptor, chunk, sizeof chunk);
            if (count < 0) {
                if (errno == EINTR || errno == EAGAIN) continue;
                err_ << "halvorin-sim: cannot read " << input_.name << ": " << std::strerror(errno) << '\n';
                return 2;
            }
            if (count == 0) {
                if (auto line = lines.rest()) return feed(*line);
                return std::nullopt;
            }
            lines.append(std::string_view(chunk, static_cast<std::size_t>(count)));
        }
    }

    Machine& machine_;
    const RealtimeInput& input_;
    std::ostream& out_;
    std::ostream& err_;
    StreamSink sink_;
    ScenarioRunner runner_;
    IncrementalReader reader_;
    bool agentWasRunning_ = false;
};

}  // namespace

int runRealtime(Machine& machine, const RealtimeInput& input, std::ostream& out, std::ostream& err) {
    return Session(machine, input, out, err).run();
}

}  // namespace simulator
