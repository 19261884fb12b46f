// What a report costs grows with the registry, not with its square: the
// registry looks at each of its entries a bounded number of times however
// many devices there are and however deep their chains. Counted, not timed:
// the registry's own count of the entries it looked at.
#include <gtest/gtest.h>

#include <string>

#include "platform/sim/control/io_registry.h"
#include "report/field_report.h"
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

}  // namespace
}  // namespace halvorin::testing
