// The machine halvorin-sim drives, the real agent on the simulated platform:
// what it keeps of what it observes, how a failing write of the defaults
// and the end of the clock stop it, and where the agent's signal handlers
// are in place.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "agent/agent_main.h"
#include "platform/sim/control/journal.h"
#include "platform/sim/control/run_loop.h"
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
    const Command commands[] = {SetTrust{true}, Launch{}, Menu{Menu::Action::choose, RowName::toggle},
                                Menu{Menu::Action::choose, RowName::toggle}, Wait{std::chrono::seconds(3)},
                                Show{Show::What::defaults}};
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
    ASSERT_EQ(machine.execute(Menu{Menu::Action::choose, RowName::toggle}, transcript), std::nullopt);
    // The disk goes away under the run, as a full one would refuse it.
    std::filesystem::remove_all(folder);
    EXPECT_EQ(machine.execute(Menu{Menu::Action::choose, RowName::toggle}, transcript),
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
    ASSERT_EQ(machine.execute(Wait{std::chrono::seconds(1)}, transcript), std::nullopt);
    EXPECT_TRUE(holds(transcript.lines, "exit: 0"));
    EXPECT_FALSE(machine.agentRunning());
}

// A row is found in the menu as the agent built it: a name by the action
// the row sends (the state and the description, which send none, in their
// order), a number by its place; what cannot be chosen is refused then.
TEST(SimulatedMachine, FindsAMenuRowInTheMenuAsItStands) {
    SimulatedMachine machine(TimeMode::virtualTime);
    Lines transcript;
    ASSERT_EQ(machine.execute(SetTrust{true}, transcript), std::nullopt);
    ASSERT_EQ(machine.execute(Launch{}, transcript), std::nullopt);
    const struct {
        MenuRow row;
        std::optional<std::string> refused;
        std::vector<std::string> lines;
    } cases[] = {
        {RowName::state, std::nullopt, {}},
        {RowName::description, std::nullopt, {}},
        {std::uint64_t{2}, std::nullopt, {}},
        {std::uint64_t{3}, "row 3 is a separator, which cannot be chosen", {}},
        {std::uint64_t{6}, "row 6 is a separator, which cannot be chosen", {}},
        {std::uint64_t{8}, "there is no row 8; the rows are 1 to 7", {}},
        // Trusted, so the settings row is hidden.
        {RowName::settings, std::nullopt, {"menu: row 5 is hidden"}},
        {std::uint64_t{5}, std::nullopt, {"menu: row 5 is hidden"}},
        {RowName::toggle, std::nullopt, {"defaults: remappingDisabled=true"}},
        {std::uint64_t{4}, std::nullopt, {"defaults: remappingDisabled=false"}},
    };
    for (const auto& c : cases) {
        transcript.lines.clear();
        EXPECT_EQ(machine.execute(Menu{Menu::Action::choose, c.row}, transcript), c.refused);
        std::vector<std::string> shown;
        for (const std::string& line : transcript.lines) {
            if (!line.starts_with("log:")) shown.push_back(line);
        }
        EXPECT_EQ(shown, c.lines);
    }
    transcript.lines.clear();
    ASSERT_EQ(machine.execute(Menu{Menu::Action::choose, RowName::quit}, transcript), std::nullopt);
    EXPECT_TRUE(holds(transcript.lines, "exit: 0"));
    EXPECT_FALSE(machine.agentRunning());
}

TEST(SimulatedMachine, TimeGoesOnToTheEndOfAWaitInWhichTheAgentEnds) {
    SimulatedMachine machine(TimeMode::virtualTime);
    Lines transcript;
    ASSERT_EQ(machine.execute(Launch{}, transcript), std::nullopt);
    ASSERT_EQ(machine.execute(SendSignal{SendSignal::Which::interrupt}, transcript), std::nullopt);
    ASSERT_EQ(machine.execute(Wait{std::chrono::seconds(5)}, transcript), std::nullopt);
    EXPECT_TRUE(holds(transcript.lines, "exit: 0"));
    EXPECT_EQ(sim::RunLoop::main().nowTicks(), 5'000'000'000);
}

TEST(SimulatedMachine, AWaitPastTheEndOfTheClockIsRefusedAndTimeStaysWhereItWas) {
    SimulatedMachine machine(TimeMode::virtualTime);
    Lines transcript;
    // No agent, so no timer: the clock goes straight to each wait's end.
    for (int i = 0; i < 9223; ++i) {
        ASSERT_EQ(machine.execute(Wait{std::chrono::seconds(1000000)}, transcript), std::nullopt);
    }
    const sim::Ticks before = sim::RunLoop::main().nowTicks();
    EXPECT_EQ(machine.execute(Wait{std::chrono::seconds(1000000)}, transcript),
              "the wait would run past the end of the simulated clock (2^63 ns, about 292 years after boot)");
    EXPECT_EQ(sim::RunLoop::main().nowTicks(), before);
    // What is left of it may still pass.
    EXPECT_EQ(machine.execute(Wait{std::chrono::seconds(1000)}, transcript), std::nullopt);
    EXPECT_EQ(sim::RunLoop::main().nowTicks(), before + 1'000'000'000'000);
}

}  // namespace
}  // namespace halvorin::testing
