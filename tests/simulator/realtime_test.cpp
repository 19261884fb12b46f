/*
 * Runs the front end with --realtime against the fake machine and compares the exit status, the
 * output and the error text. The tests pin down when a run ends (with the agent, with the input or
 * at the first bad line) and how the clock drives the fake's ticks. Commands from standard input
 * run as they are read, while a named file is read whole first.
 */
#include <gtest/gtest.h>

#include "simulator/scenario/lexer.h"
#include "tests/simulator/app_fixture.h"

namespace halvorin::testing {

using namespace simulator;
using namespace simulator::scenario;
namespace {

class Realtime : public AppTest {};

TEST_F(Realtime, KeepsRunningAfterTheInputWhileTheAgentRuns) {
    // The fake's agent ends at the first timer after a signal.
    const AppResult result = run({"--realtime"}, "launch\nsignal TERM\n");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "fake: launch\nfake: signal TERM\nfake: tick\nexit: 0\n");
}

TEST_F(Realtime, EndsWithTheInputWhenNoAgentRuns) {
    // Here "-" names standard input, and the last command runs although no line end follows it.
    const AppResult result = run({"--realtime", "-"}, "device m sender=3\ntrust on");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "fake: device m sender=3\nfake: trust on\n");
}

TEST_F(Realtime, EndsWhenTheAgentEndsWhateverInputIsLeft) {
    // Had the last line been read, "nonsense" would have left an error.
    const AppResult result = run({"--realtime"}, "launch\nquit\nlaunch\nnonsense\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "fake: launch\nfake: menu quit\nexit: 0\n");
    EXPECT_EQ(result.err, "");
}

TEST_F(Realtime, WaitSleepsWhileTimersFire) {
    const AppResult result = run({"--realtime"}, "launch\nwait 0.05\nquit\n");
    EXPECT_EQ(result.status, 0);
    // Ticks fall due 20 and 40 ms after the launch, within the wait; the
    // wait itself never reaches the machine.
    EXPECT_TRUE(result.out.starts_with("fake: launch\nfake: tick\nfake: tick\n")) << result.out;
    // The two checks may share a tick, so extra ticks on a slow computer do no harm.
    EXPECT_TRUE(result.out.ends_with("fake: tick\nfake: menu quit\nexit: 0\n")) << result.out;
    EXPECT_EQ(result.out.find("wait"), std::string::npos);
}

TEST_F(Realtime, AScenarioErrorStopsTheRun) {
    const AppResult result = run({"--realtime"}, "launch\r\n\r\nshow tapp\r\nquit\r\n");
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "fake: launch\n");
    EXPECT_EQ(result.err, "<stdin>:3: error: expected tap or defaults, not 'tapp' (usage: show [tap|defaults])\n");
}

TEST_F(Realtime, AFileIsReadWholeBeforeItRuns) {
    write("s.scenario", "launch\nquit\n  exit: 0\n");
    const AppResult result = run({"--realtime", path("s.scenario")}, "ignored\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "fake: launch\nfake: menu quit\nexit: 0\n");

    write("bad.scenario", "launch\nlunch\n");
    const AppResult bad = run({"--realtime", path("bad.scenario")});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.out, "");
    // Still the one machine of the first run: the bad file failed before a second was made.
    EXPECT_EQ(platform_.machinesMade, 1);
}

TEST_F(Realtime, HandsTheDefaultsFileToTheMachine) {
    const AppResult result = run({"--realtime", "--defaults", path("d")}, "launch\nmenu toggle\nquit\n");
    EXPECT_EQ(result.status, 0) << result.err;
    const std::vector<std::optional<std::string>> expected{path("d")};
    EXPECT_EQ(platform_.defaultsFiles, expected);
}

TEST_F(Realtime, RefusesAnEndlessLine) {
    const AppResult result = run({"--realtime"}, std::string(kMaximumLineLength + 10, 'x'));
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "<stdin>:1: error: line is longer than 1048576 bytes\n");
}

}  // namespace
}  // namespace halvorin::testing
