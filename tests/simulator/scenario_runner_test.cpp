// Commands through the command loop onto the fake machine: sender IDs
// filled in, commands that may not run refused before the machine sees
// them, a long wait handed over in slices, a signal that ends a wait.
#include "simulator/command_loop.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <variant>

#include "simulator/noted_signals.h"
#include "tests/simulator/fake_machine.h"
#include "tests/support/hang_guard.h"

namespace halvorin::testing {

using namespace simulator;
using namespace simulator::scenario;
namespace {


Scenario scenarioOf(const std::string& text) {
    auto read = readScenario("t.scenario", text);
    if (auto* diagnostic = std::get_if<Diagnostic>(&read)) ADD_FAILURE() << diagnostic->text();
    return std::get<Scenario>(std::move(read));
}

struct Result {
    std::vector<std::string> lines;  // all transcripts, in order
    std::string error;               // the diagnostic, or ""
    LoopEnd end;
};

// The scenario run through the command loop on `machine`.
Result runOn(Machine& machine, TimeMode mode, const std::string& text) {
    const Scenario scenario = scenarioOf(text);
    ScenarioCommands commands(scenario);
    CommandTranscripts transcript;
    std::ostringstream out;
    std::ostringstream err;
    Messages messages(out, err);
    Result result;
    result.end = CommandLoop(machine, mode, transcript, messages).run(commands);
    for (const auto& lines : transcript.transcripts()) result.lines.insert(result.lines.end(), lines.begin(), lines.end());
    result.error = err.str();
    if (!result.error.empty()) result.error.pop_back();  // its line end
    return result;
}

Result run(const std::string& text) {
    FakeMachine machine(TimeMode::virtualTime);
    Result result = runOn(machine, TimeMode::virtualTime, text);
    EXPECT_EQ(result.end.how == LoopEnd::How::failed, !result.error.empty()) << result.error;
    return result;
}

TEST(ScenarioRunner, GivesFreshSenderIdsThatAreNeverReused) {
    const Result result = run(
        "device a\n"
        "device b sender=0x100000101\n"
        "device c\n"
        "unplug a\n"
        "device a\n"
        "up a\n"
        "down c button=3\n");
    ASSERT_EQ(result.error, "");
    EXPECT_EQ(result.lines, (std::vector<std::string>{
                                "fake: device a (sender 4294967552)",
                                "fake: device b sender=4294967553",
                                "fake: device c (sender 4294967554)",
                                "fake: unplug a (sender 4294967552)",
                                "fake: device a (sender 4294967555)",
                                "fake: up a (sender 4294967555)",
                                "fake: down c button=3 (sender 4294967554)",
                            }));
}

TEST(ScenarioRunner, AnEventFromAnUnpluggedDeviceKeepsItsOldSender) {
    const Result result = run("device a sender=9\nunplug a\ndrag a\ndown sender=12345\n");
    ASSERT_EQ(result.error, "");
    EXPECT_EQ(result.lines[2], "fake: drag a (sender 9)");
    EXPECT_EQ(result.lines[3], "fake: down sender=12345");
}

TEST(ScenarioRunner, StopsAtTheFirstCommandThatCannotRun) {
    const struct {
        const char* text;
        const char* error;
        std::size_t linesBefore;
    } cases[] = {
        {"device a\ndown b\nlaunch\n", "t.scenario:2: error: no device is named b", 1},
        {"unplug a\n", "t.scenario:1: error: no device is named a", 0},
        {"device a\nunplug a\nunplug a\n", "t.scenario:3: error: device a is already unplugged", 2},
        {"device a\ndevice a\n", "t.scenario:2: error: device a is already plugged in", 1},
        {"device a sender=5\ndevice b sender=5\n", "t.scenario:2: error: sender ID 5 is already device a's", 1},
        {"signal TERM\n", "t.scenario:1: error: no agent is running (launch it first)", 0},
        {"menu open\n", "t.scenario:1: error: no agent is running (launch it first)", 0},
        {"quit\n", "t.scenario:1: error: no agent is running (launch it first)", 0},
        {"show\n", "t.scenario:1: error: no agent is running (launch it first)", 0},
        {"launch\nlaunch\n", "t.scenario:2: error: the agent is already running", 1},
        {"launch\nquit\nmenu toggle\n", "t.scenario:3: error: no agent is running (launch it first)", 3},
        // The machine's own refusal is reported at the command's line too.
        {"launch\n# c\nmenu close\nshow tap\n", "t.scenario:3: error: the menu is not open", 1},
    };
    for (const auto& c : cases) {
        const Result result = run(c.text);
        EXPECT_EQ(result.error, c.error) << c.text;
        EXPECT_EQ(result.lines.size(), c.linesBefore) << c.text;
    }
}

TEST(ScenarioRunner, RunsWhatNeedsNoAgentWithoutOne) {
    const Result result = run(
        "device a sender=5\nunplug a\ndevice b sender=5\n"  // an unplugged device's ID may be given again
        "show tap\nshow defaults\nwait 2\ntap-timeout\ndown b\n"
        "launch\nquit\nlaunch\n");
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.lines.back(), "fake: launch");
}

TEST(CommandLoop, HandsALongWaitToTheMachineInSlices) {
    // So that a signal sent from outside can stop the run between two
    // slices, without the machine looking for one.
    EXPECT_EQ(run("wait 25000.5\nwait 3\n").lines,
              (std::vector<std::string>{"fake: wait 10000", "fake: wait 10000", "fake: wait 5000.5", "fake: wait 3"}));
}

// The fake machine, with a signal to stop raised while it lets a wait's
// time pass, as one sent from outside lands while the machine is busy.
class SignalledWhileWaiting final : public Machine {
public:
    explicit SignalledWhileWaiting(Machine& machine) : machine_(machine) {}
    std::optional<std::string> execute(const Command& command, TranscriptSink& transcript) override {
        auto result = machine_.execute(command, transcript);
        if (std::holds_alternative<Wait>(command)) std::raise(SIGTERM);
        return result;
    }
    std::chrono::nanoseconds clockLeft() const override { return machine_.clockLeft(); }
    bool agentRunning() const override { return machine_.agentRunning(); }
    std::optional<std::chrono::steady_clock::time_point> nextTimerDue() const override { return machine_.nextTimerDue(); }
    void runDueTimers(TranscriptSink& transcript) override { machine_.runDueTimers(transcript); }
    std::vector<std::string> takeNotices() override { return machine_.takeNotices(); }

private:
    Machine& machine_;
};

// The signal is noted for the rest of the process, so the run is made in a
// child of its own; it exits 0 when the wait stopped after its first slice.
TEST(CommandLoopDeathTest, LooksForASignalBetweenTheSlicesOfALongWait) {
    EXPECT_EXIT(
        {
            simulator::noteSignals(simulator::kStopSignals);
            FakeMachine fake(TimeMode::virtualTime);
            SignalledWhileWaiting machine(fake);
            const Result result = runOn(machine, TimeMode::virtualTime, "wait 25000.5\nwait 3\n");
            for (const std::string& line : result.lines) std::fprintf(stderr, "%s\n", line.c_str());
            const bool stopped = result.end.how == LoopEnd::How::signalled && result.end.signal == SIGTERM;
            std::exit(stopped && result.lines == std::vector<std::string>{"fake: wait 10000"} ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

#ifdef __linux__
// Whether thread `thread` of this process is asleep in a poll, as the
// kernel says (its system call, while it is blocked in one).
bool asleepInPoll(pid_t thread) {
    std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/syscall");
    long number = -1;
    if (!(file >> number)) return false;  // "running"
#ifdef SYS_poll
    if (number == SYS_poll) return true;
#endif
    return number == SYS_ppoll;
}

// On real time a wait is one sleep, which a signal ends: an hour's wait,
// signalled once it is asleep, ends at the signal. Were the signal not to
// end it, the hang guard would fire long before the hour. In a process of
// its own (a noted signal stays noted); 0 when the run was stopped.
int anHoursWaitSignalledOnceAsleep() {
    simulator::noteSignals(simulator::kStopSignals);
    FakeMachine machine(TimeMode::realTime);
    const pid_t waiting = ::gettid();
    const pthread_t self = ::pthread_self();
    std::atomic<bool> over{false};
    std::thread signaller([&] {
        if (!waitUntil([&] { return asleepInPoll(waiting) || over; })) {
            std::fprintf(stderr, "%s\n", hung("the hour's wait asleep in its poll").c_str());
            std::_Exit(3);
        }
        if (over) return;
        ::pthread_kill(self, SIGTERM);
        if (!waitUntil([&] { return over.load(); })) {
            std::fprintf(stderr, "%s\n", hung("the end of the wait after SIGTERM").c_str());
            std::_Exit(3);
        }
    });
    const Result result = runOn(machine, TimeMode::realTime, "wait 3600\n");
    over = true;
    signaller.join();
    std::fprintf(stderr, "%s\n", result.error.c_str());
    return result.end.how == LoopEnd::How::signalled && result.end.signal == SIGTERM ? 0 : 1;
}

TEST(CommandLoopDeathTest, ASignalEndsARealTimeWaitAtTheSignal) {
    EXPECT_EXIT(std::exit(anHoursWaitSignalledOnceAsleep()), ::testing::ExitedWithCode(0), "");
}
#else
// A signal sent before the wait is asleep would be seen before the wait
// began: only /proc says when it is asleep.
TEST(CommandLoopDeathTest, ASignalEndsARealTimeWaitAtTheSignal) {
    GTEST_SKIP() << "needs /proc/self/task/TID/syscall to see the wait asleep";
}
#endif

}  // namespace
}  // namespace halvorin::testing
