#include "simulator/scenario_runner.h"

#include <gtest/gtest.h>

#include <variant>

#include "tests/simulator/fake_machine.h"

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
};

Result run(const std::string& text) {
    FakeMachine machine(TimeMode::virtualTime);
    const RunOutcome outcome = runScenario(scenarioOf(text), machine);
    Result result;
    for (const auto& transcript : outcome.transcripts) {
        result.lines.insert(result.lines.end(), transcript.begin(), transcript.end());
    }
    if (outcome.error) result.error = outcome.error->text();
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
                                "fake: device a sender=4294967552(fresh) depth=2",
                                "fake: device b sender=4294967553 depth=2",
                                "fake: device c sender=4294967554(fresh) depth=2",
                                "fake: unplug a sender=4294967552",
                                "fake: device a sender=4294967555(fresh) depth=2",
                                "fake: up a sender=4294967555 button=1 pid=0",
                                "fake: down c sender=4294967554 button=3 pid=0",
                            }));
}

TEST(ScenarioRunner, AnEventFromAnUnpluggedDeviceKeepsItsOldSender) {
    const Result result = run("device a sender=9\nunplug a\ndrag a\ndown sender=12345\n");
    ASSERT_EQ(result.error, "");
    EXPECT_EQ(result.lines[2], "fake: drag a sender=9 button=1 pid=0");
    EXPECT_EQ(result.lines[3], "fake: down sender=12345 button=1 pid=0");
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

}  // namespace
}  // namespace halvorin::testing
