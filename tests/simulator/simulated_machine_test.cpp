// The machine halvorin-sim drives, the real agent on the simulated platform:
// what it keeps of what it observes, how a failing write of the defaults
// and the end of the clock stop it, and where the agent's signal handlers
// are in place.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "agent/agent_main.h"
#include "platform/sim/journal.h"
#include "platform/sim/run_loop.h"
#include "simulator/machine/simulated_machine.h"

namespace halvorin::testing {
namespace {

using namespace simulator;
using namespace simulator::scenario;
using simulator::machine::SimulatedMachine;

class Lines final : public TranscriptSink {
public:
    void add(std::string line) override { lines.push_back(std::move(line)); }
    std::vector<std::string> lines;
};

bool holds(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

using Handler = void (*)(int);
Handler handlerOf(int signal) {
    struct sigaction present {};
    ::sigaction(signal, nullptr, &present);
    return present.sa_handler;
}

TEST(SimulatedMachine, KeepsNothingOfWhatItHasObserved) {
    SimulatedMachine machine(TimeMode::virtualTime);
    Lines transcript;
    const Command commands[] = {SetTrust{true}, Launch{}, Menu{Menu::Action::choose, kRowToggle},
                                Menu{Menu::Action::choose, kRowToggle}, Wait{3.0}, Show{Show::What::defaults}};
    for (const Command& command : commands) {
        ASSERT_EQ(machine.execute(command, transcript), std::nullopt);
        EXPECT_EQ(sim::Journal::instance().size(), 0u);
    }
    EXPECT_TRUE(holds(transcript.lines, "log: mapping: CadMouse remapping active"));
    EXPECT_TRUE(holds(transcript.lines, "defaults: remappingDisabled=true"));
}

TEST(SimulatedMachine, AWriteOfTheDefaultsThatFailsStopsTheRunAtTheCommandThatWrote) {
    std::string folder = ::testing::TempDir() + "machine-defaults-XXXXXX";
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    const std::string file = folder + "/defaults";
    SimulatedMachine machine(TimeMode::virtualTime);
    ASSERT_EQ(machine.keepDefaultsIn(file), std::nullopt);
    Lines transcript;
    ASSERT_EQ(machine.execute(Launch{}, transcript), std::nullopt);
    ASSERT_EQ(machine.execute(Menu{Menu::Action::choose, kRowToggle}, transcript), std::nullopt);
    // The disk goes away under the run, as a full one would refuse it.
    std::filesystem::remove_all(folder);
    EXPECT_EQ(machine.execute(Menu{Menu::Action::choose, kRowToggle}, transcript),
              "cannot write " + file + ": No such file or directory");
    EXPECT_EQ(machine.execute(SetDefault{"other", true}, transcript),
              "cannot write " + file + ": No such file or directory");
}

TEST(SimulatedMachine, TheAgentsSignalHandlersAreInPlaceOnlyWhileItIsSignalled) {
    const Handler world = handlerOf(SIGTERM);
    SimulatedMachine machine(TimeMode::virtualTime);
    Lines transcript;
    ASSERT_EQ(machine.execute(Launch{}, transcript), std::nullopt);
    // The agent's main put its handler in; a signal from outside is the
    // world's all the same.
    EXPECT_EQ(handlerOf(SIGTERM), world);
    EXPECT_EQ(handlerOf(SIGINT), world);
    ASSERT_EQ(machine.execute(SendSignal{SendSignal::Which::term}, transcript), std::nullopt);
    EXPECT_EQ(halvorin::terminationRequested.load(), 1);
    EXPECT_EQ(handlerOf(SIGTERM), world);
    ASSERT_EQ(machine.execute(Wait{1.0}, transcript), std::nullopt);
    EXPECT_TRUE(holds(transcript.lines, "exit: 0"));
    EXPECT_FALSE(machine.agentRunning());
}

TEST(SimulatedMachine, TimeGoesOnToTheEndOfAWaitInWhichTheAgentEnds) {
    SimulatedMachine machine(TimeMode::virtualTime);
    Lines transcript;
    ASSERT_EQ(machine.execute(Launch{}, transcript), std::nullopt);
    ASSERT_EQ(machine.execute(SendSignal{SendSignal::Which::interrupt}, transcript), std::nullopt);
    ASSERT_EQ(machine.execute(Wait{5.0}, transcript), std::nullopt);
    EXPECT_TRUE(holds(transcript.lines, "exit: 0"));
    EXPECT_EQ(sim::RunLoop::main().nowTicks(), 5'000'000'000);
}

TEST(SimulatedMachine, AWaitPastTheEndOfTheClockIsRefusedAndTimeStaysWhereItWas) {
    SimulatedMachine machine(TimeMode::virtualTime);
    Lines transcript;
    // No agent, so no timer: the clock goes straight to each wait's end.
    for (int i = 0; i < 9223; ++i) {
        ASSERT_EQ(machine.execute(Wait{1e6}, transcript), std::nullopt);
    }
    const sim::Ticks before = sim::RunLoop::main().nowTicks();
    EXPECT_EQ(machine.execute(Wait{1e6}, transcript),
              "the wait would run past the end of the simulated clock (2^63 ns, about 292 years after boot)");
    EXPECT_EQ(sim::RunLoop::main().nowTicks(), before);
    // What is left of it may still pass.
    EXPECT_EQ(machine.execute(Wait{1000.0}, transcript), std::nullopt);
    EXPECT_EQ(sim::RunLoop::main().nowTicks(), before + 1'000'000'000'000);
}

}  // namespace
}  // namespace halvorin::testing
