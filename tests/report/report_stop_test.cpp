// A report stops when asked, between two devices, as a long wait stops
// between two slices: when halvorin-sim is sent SIGINT or SIGTERM on
// virtual time, a report over a large registry ends at the next device
// rather than at its own end. How far it got is counted (the property
// copies it made), not timed. Its own program: a signal once noted stays
// noted for the life of the process.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <variant>

#include "platform/sim/control/io_registry.h"
#include "report/field_report.h"
#include "simulator/machine/simulated_machine.h"
#include "simulator/noted_signals.h"
#include "simulator/scenario/reader.h"
#include "simulator/scenario_runner.h"
#include "simulator/transcript_sink.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/plug_test_device.h"
#include "tests/support/test_devices.h"

namespace halvorin::testing {
namespace {

class ReportStopTest : public MachineTest {};

TEST_F(ReportStopTest, AReportAskedToStopSurveysNoFurtherDevice) {
    for (int i = 0; i < 50; ++i) {
        plugTestDevice(cadMouse(), 8);
    }
    report::ReportOptions options;
    options.madeBy = "the test";
    int asked = 0;
    options.stopAsked = [&asked] { return ++asked > 10; };
    const std::size_t copies = sim::propertyCopies();
    const report::FieldReport report = report::makeFieldReport(options);
    EXPECT_TRUE(report.stopped);
    EXPECT_EQ(asked, 11);
    // The properties of the ten devices surveyed before it was asked to stop.
    EXPECT_EQ(sim::propertyCopies() - copies, 10u);
    expectNothingHeld();
}

class Lines final : public simulator::TranscriptSink {
public:
    void add(std::string line) override { lines.push_back(std::move(line)); }
    std::vector<std::string> lines;
};

TEST(ReportUnderASignal, AReportOnVirtualTimeStopsAtTheSignalNotedAndWritesNothing) {
    std::string text;
    for (int i = 0; i < 200; ++i) {
        text += "device d" + std::to_string(i) +
                " Manufacturer=\"3Dconnexion\" Product=\"CadMouse\" Transport=\"USB\" PrimaryUsagePage=1 "
                "PrimaryUsage=2 depth=64\n";
    }
    text += "trust on\nlaunch\nreport\n";
    auto read = simulator::scenario::readScenario("signalled", text);
    ASSERT_TRUE(std::holds_alternative<simulator::scenario::Scenario>(read));
    const auto& commands = std::get<simulator::scenario::Scenario>(read).commands;
    simulator::machine::SimulatedMachine machine(simulator::TimeMode::virtualTime);
    simulator::ScenarioRunner runner(machine, "signalled");
    simulator::DiscardingSink ignored;
    for (std::size_t i = 0; i + 1 < commands.size(); ++i) {
        ASSERT_FALSE(runner.run(commands[i], ignored));
    }

    // As halvorin-sim notes them on virtual time, on its own thread while
    // the report runs on the agent's.
    simulator::noteSignals(simulator::kStopSignals);
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_EQ(simulator::notedSignal(), SIGTERM);
    const std::size_t copies = sim::propertyCopies();
    Lines report;
    EXPECT_FALSE(runner.run(commands.back(), report));
    EXPECT_TRUE(report.lines.empty()) << report.lines.size() << " lines, the first " << report.lines.front();
    EXPECT_EQ(sim::propertyCopies() - copies, 0u) << "devices surveyed after the signal";
}

}  // namespace
}  // namespace halvorin::testing
