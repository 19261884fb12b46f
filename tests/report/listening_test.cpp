// halvorin-report --listen on the simulated Mac: the listen-only tap hears
// each right-button press (and each that reaches it as a middle button) and
// keeps its sender, changes nothing the applications see, goes when it is
// done, and the report says where each sender leads; a refused tap is said,
// and the rest of the report is the same.
#include "report/listening.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/sim/control/faults.h"
#include "platform/sim/control/io_registry.h"
#include "platform/sim/control/journal.h"
#include "platform/sim/control/run_loop.h"
#include "platform/sim/control/window_server.h"
#include "report/field_report.h"
#include "report/hid_device_survey.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/test_devices.h"

namespace halvorin::testing {
namespace {

class ListeningTest : public MachineTest {
protected:
    static std::uint64_t plug(sim::PropertyList properties, int depth = 2) {
        sim::DeviceSetup setup;
        setup.depth = depth;
        setup.properties = std::move(properties);
        return sim::plugDevice(setup);
    }
    static void press(std::uint64_t sender, std::uint32_t type = mac::kCGEventRightMouseDown) {
        sim::deliverDeviceEvent(type, sender, 1, 0);
    }
    static std::vector<std::string> listenedLines(const report::Listened& listened) {
        report::ReportOptions options;
        options.madeBy = "the test";
        options.listened = listened;
        const report::FieldReport report = report::makeFieldReport(options);
        std::vector<std::string> lines;
        bool in = false;
        for (const std::string& line : report.lines) {
            if (line == "#") in = true;
            else if (in && line.empty()) break;
            else if (in) lines.push_back(line);
        }
        return lines;
    }
};

TEST_F(ListeningTest, ThePassiveTapKeepsTheSenderOfEachPressAndChangesNothing) {
    const std::uint64_t cad = plug(cadMouse());
    const std::uint64_t mouse = plug(otherMakersMouse(), 0);
    {
        const report::RightButtonListener listener;
        ASSERT_FALSE(listener.refused());
        press(cad);
        press(cad, mac::kCGEventRightMouseDragged);
        press(cad, mac::kCGEventRightMouseUp);
        press(mouse);
        press(0);
        // As a press the agent converted reaches it; a middle button of
        // another number is no press of interest.
        sim::deliverDeviceEvent(mac::kCGEventOtherMouseDown, cad, 2, 0);
        sim::deliverDeviceEvent(mac::kCGEventOtherMouseDown, mouse, 4, 0);
        EXPECT_EQ(listener.presses(),
                  (std::vector<report::HeardPress>{{cad, false}, {mouse, false}, {0, false}, {cad, true}}));
        EXPECT_EQ(sim::liveTapCount(), 1u);
    }
    EXPECT_EQ(sim::liveTapCount(), 0u);
    // Every event reached the applications as it was sent.
    std::vector<std::pair<std::uint32_t, std::int64_t>> seen;
    sim::Journal::instance().drain([&](const sim::Observation& observation) {
        EXPECT_TRUE(observation.what == sim::Observation::What::applicationEvent);
        seen.emplace_back(observation.event.type, observation.event.button);
    });
    EXPECT_EQ(seen, (std::vector<std::pair<std::uint32_t, std::int64_t>>{
                        {mac::kCGEventRightMouseDown, 1}, {mac::kCGEventRightMouseDragged, 1},
                        {mac::kCGEventRightMouseUp, 1}, {mac::kCGEventRightMouseDown, 1},
                        {mac::kCGEventRightMouseDown, 1}, {mac::kCGEventOtherMouseDown, 2},
                        {mac::kCGEventOtherMouseDown, 4}}));
    expectNothingHeld();
}

TEST_F(ListeningTest, TheReportSaysWhereEachSenderLeads) {
    const std::uint64_t cad = plug(cadMouse());
    const std::uint64_t leftOut = plug(trackpad());
    const std::uint64_t noHidDevice = plug(cadMouse(), sim::DeviceSetup::kNoHidDevice);
    const std::uint64_t gone = plug(cadMouse());
    ASSERT_TRUE(sim::unplugDevice(gone));
    // As deep as the report's walk reaches, and no deeper.
    const std::uint64_t deepest = plug(cadMouse(), static_cast<int>(report::kDeepestWalk));
    report::Listened listened;
    listened.seconds = 10.0;
    listened.presses = {{cad, false}, {cad, true}, {cad, false}, {leftOut, false}, {0, false}, {noHidDevice, false},
                        {gone, false}, {deepest, false}};
    EXPECT_EQ(listenedLines(listened), (std::vector<std::string>{
                                           "# Listened 10.0 s for right-button presses: 8 presses.",
                                           "# A press Halvorin converts is heard as a middle-button press, and so "
                                           "is a mouse's own middle button.",
                                           "# 2 presses from the sender 2 levels below the HID device of CadMouse",
                                           "# 1 middle-button press from the sender 2 levels below the HID device "
                                           "of CadMouse",
                                           "# 1 press from the sender 2 levels below the HID device of a device left "
                                           "out of this report",
                                           "# 1 press from no device: a program posted it",
                                           "# 1 press from a sender with no HID device within 64 levels above it",
                                           "# 1 press from a sender that is no longer in the registry",
                                           "# 1 press from the sender 64 levels below the HID device of CadMouse-2",
                                       }));
    expectNothingHeld();
}

// The device line holds the nearest sender; a press from a deeper one says
// how it differs.
TEST_F(ListeningTest, APressFromAnotherDepthThanTheDeviceLinesIsSaid) {
    std::string error;
    const std::uint64_t root = sim::addMachineEntry({0, {"IORegistryEntry"}, 0, {}}, &error);
    const std::uint64_t device = sim::addMachineEntry({0, {"IOHIDDevice", "IOService", "IORegistryEntry"}, root, cadMouse()}, &error);
    const std::uint64_t near = sim::addMachineEntry({0, {"IOService", "IORegistryEntry"}, device, {}}, &error);
    sim::addMachineEntry({0, {"IOHIDEventService", "IOService", "IORegistryEntry"}, near, {}}, &error);
    const std::uint64_t far = sim::addMachineEntry({0, {"IOService", "IORegistryEntry"}, near, {}}, &error);
    const std::uint64_t deep =
        sim::addMachineEntry({0, {"IOHIDEventService", "IOService", "IORegistryEntry"}, far, {}}, &error);
    ASSERT_NE(deep, 0u) << error;
    report::Listened listened;
    listened.seconds = 2.5;
    listened.presses = {{deep, false}};
    EXPECT_EQ(listenedLines(listened)[1],
              "# 1 press from the sender 3 levels below the HID device of CadMouse (its device line has depth=2)");
}

TEST_F(ListeningTest, ARefusedTapIsSaidAndTheReportIsOtherwiseTheSame) {
    plug(cadMouse());
    sim::setFault(sim::Fault::tapCreate, true);
    const report::Listened listened = report::listenForRightButtonPresses(5.0);
    sim::setFault(sim::Fault::tapCreate, false);
    EXPECT_TRUE(listened.refused);
    EXPECT_EQ(listenedLines(listened),
              (std::vector<std::string>{"# Could not listen for right-button presses: macOS refused a listen-only "
                                        "event tap. To listen, allow the terminal in System Settings > Privacy & "
                                        "Security > Input Monitoring."}));

    report::ReportOptions plain;
    plain.madeBy = "the test";
    report::ReportOptions refused = plain;
    refused.listened = listened;
    std::vector<std::string> withRefusal = report::makeFieldReport(refused).lines;
    const auto comment = std::find(withRefusal.begin(), withRefusal.end(), "#");
    ASSERT_NE(comment, withRefusal.end());
    withRefusal.erase(comment, comment + 2);
    EXPECT_EQ(withRefusal, report::makeFieldReport(plain).lines);
    expectNothingHeld();
}

TEST_F(ListeningTest, ListeningRunsTheRunLoopForItsTimeAndLeavesNoTap) {
    const sim::Ticks before = sim::RunLoop::main().nowTicks();
    const report::Listened listened = report::listenForRightButtonPresses(3.0);
    EXPECT_FALSE(listened.refused);
    EXPECT_TRUE(listened.presses.empty());
    EXPECT_EQ(sim::RunLoop::main().nowTicks() - before, sim::ticksFromSeconds(3.0));
    EXPECT_EQ(sim::liveTapCount(), 0u);
    EXPECT_EQ(listenedLines(listened), (std::vector<std::string>{"# Listened 3.0 s for right-button presses: none came."}));
    expectNothingHeld();
}

}  // namespace
}  // namespace halvorin::testing
