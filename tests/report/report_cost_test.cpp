// What a report costs grows with the registry, not with its square: the
// registry looks at each of its entries a bounded number of times however
// many devices there are and however deep their chains, and naming many
// devices of one product costs no more than naming as many different ones.
// Counted, not timed: the registry's own count of the entries it looked at,
// and the heap allocations made (tests/support/allocation_counter.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/control/io_registry.h"
#include "report/field_report.h"
#include "report/scenario_writing.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/plug_test_device.h"
#include "tests/support/test_devices.h"

namespace halvorin::testing {
namespace {

class ReportCostTest : public MachineTest {
protected:
    static report::FieldReport reported() {
        report::ReportOptions options;
        options.madeBy = "the test";
        return report::makeFieldReport(options);
    }
};

// A device at depth D has a chain of D + 2 entries: its root, its HID
// device and the D below it.
TEST_F(ReportCostTest, TheRegistryLooksAtEachEntryABoundedNumberOfTimes) {
    for (const int devices : {20, 200}) {
        SCOPED_TRACE(std::to_string(devices) + " devices");
        sim::bootMachine();
        constexpr int kDepth = 64;
        for (int i = 0; i < devices; ++i) {
            plugTestDevice(cadMouse("CadMouse " + std::to_string(i)), kDepth);
        }
        const std::size_t entries = static_cast<std::size_t>(devices) * (kDepth + 2);
        const std::size_t before = sim::entriesExamined();
        const report::FieldReport report = reported();
        ASSERT_EQ(report.devices.size(), static_cast<std::size_t>(devices));
        // The lookup by class looks at every entry once; each entry's
        // children are found among its children alone.
        EXPECT_LE(sim::entriesExamined() - before, 2 * entries);
        expectNothingHeld();
    }
}

TEST_F(ReportCostTest, NamingDevicesOfOneProductCostsNoMoreThanNamingDifferentOnes) {
    constexpr int kDevices = 2000;
    std::size_t allocations[2] = {};
    for (const bool alike : {false, true}) {
        sim::bootMachine();
        for (int i = 0; i < kDevices; ++i) {
            // Names of the same length either way, and longer than a
            // string holds without the heap.
            plugTestDevice(cadMouse(alike ? "Magic Keyboard with Touch ID" : "Magic Keyboard with Touch " + std::to_string(10000 + i)), 0);
        }
        const AllocationCount count;
        const report::FieldReport report = reported();
        allocations[alike] = count.count();
        ASSERT_EQ(report.devices.size(), static_cast<std::size_t>(kDevices));
        EXPECT_EQ(report.devices.back().name, alike ? "Magic-Keyboard-with-Touch-ID-2000" : "Magic-Keyboard-with-Touch-11999");
    }
    // Trying NAME-2, NAME-3, ... from 2 for each device would make some two
    // million more strings here.
    EXPECT_LE(allocations[true], allocations[false] + allocations[false] / 4)
        << "alike: " << allocations[true] << ", different: " << allocations[false];
}

// Counting on from where a name got to still passes over a name another
// device took as it stands (a product called "CadMouse 2").
TEST(DeviceNames, ANumberedNameTakenAsItStandsIsPassedOver) {
    report::DeviceNames names;
    std::vector<std::string> given;
    for (const char* base : {"CadMouse-3", "CadMouse", "CadMouse", "CadMouse-2", "CadMouse", "CadMouse-2"}) {
        given.push_back(names.take(base));
    }
    EXPECT_EQ(given, (std::vector<std::string>{"CadMouse-3", "CadMouse", "CadMouse-2", "CadMouse-2-2", "CadMouse-4",
                                               "CadMouse-2-3"}));
}

}  // namespace
}  // namespace halvorin::testing
