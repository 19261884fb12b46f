/*
 * Plugs simulated devices into the machine and asks isCadMouseSender about each by its sender ID,
 * comparing the answer with a table of realistic property lists. One test has the whole table
 * plugged in together; the other unplugs a device and reuses its ID for a different one, so an
 * answer remembered per ID would be caught. Both also check that the classifier leaves no platform
 * object alive.
 */
#include "device/cadmouse_classifier.h"

#include <gtest/gtest.h>

#include "tests/support/machine_fixture.h"
#include "tests/support/test_devices.h"

namespace halvorin::testing {
namespace {

// One row of the table: depth and properties go into the simulator's DeviceSetup, isCadMouse is
// the expected answer, and what names the row in a failure.
struct RealisticDevice {
    const char* what;
    int depth;
    sim::PropertyList properties;
    bool isCadMouse;
};

// Property dictionaries as these devices' HID entries carry them, the keys
// the classifier ignores included.
const std::vector<RealisticDevice>& realisticDevices() {
    // Built once, on the first call, and shared by both tests. JudgesTheDeviceAsItIsNow picks a
    // row by its index, so new devices belong at the end. The last row has the right maker and
    // product and fails on its usage alone, 6 where the accepted rows have 2.
    static const std::vector<RealisticDevice> devices = {
        {"CadMouse over USB",
         2,
         {{"Manufacturer", "3Dconnexion"},
          {"Product", "CadMouse"},
          {"Transport", "USB"},
          {"VendorID", 9583},
          {"ProductID", 50739},
          {"VersionNumber", 1024},
          {"LocationID", 337641472},
          {"SerialNumber", ""},
          {"PrimaryUsagePage", 1},
          {"PrimaryUsage", 2},
          {"MaxInputReportSize", 8},
          {"ReportInterval", 1000},
          {"Built-In", false},
          {"ReportDescriptor", sim::PropertyValue::data({0x05, 0x01, 0x09, 0x02, 0xA1, 0x01})}},
         true},
        {"CadMouse Pro Wireless over Bluetooth Low Energy",
         3,
         {{"Manufacturer", "3Dconnexion"},
          {"Product", "3Dconnexion CadMouse Pro Wireless"},
          {"Transport", "Bluetooth Low Energy"},
          {"VendorID", 9583},
          {"ProductID", 50741},
          {"BD_ADDR", sim::PropertyValue::data({0x00, 0x1B, 0x66, 0x0A, 0x2C, 0x5D})},
          {"PrimaryUsagePage", 1},
          {"PrimaryUsage", 2},
          {"BatteryPercent", 87},
          {"Built-In", false}},
         true},
        // A product name padded with a zero width space, which the
        // platform's trimming set holds: a Mac takes it for a CadMouse.
        {"CadMouse whose product ends in a zero width space",
         2,
         {{"Manufacturer", "3Dconnexion"},
          {"Product", "CadMouse\u200B"},
          {"Transport", "USB"},
          {"VendorID", 9583},
          {"ProductID", 50739},
          {"PrimaryUsagePage", 1},
          {"PrimaryUsage", 2}},
         true},
        {"Magic Trackpad",
         2,
         {{"Manufacturer", "Apple Inc."},
          {"Product", "Magic Trackpad"},
          {"Transport", "Bluetooth"},
          {"VendorID", 76},
          {"ProductID", 613},
          {"PrimaryUsagePage", 1},
          {"PrimaryUsage", 2},
          {"Built-In", false}},
         false},
        {"Logitech mouse on a USB receiver",
         2,
         {{"Manufacturer", "Logitech"},
          {"Product", "USB Receiver"},
          {"Transport", "USB"},
          {"VendorID", 1133},
          {"ProductID", 50475},
          {"PrimaryUsagePage", 1},
          {"PrimaryUsage", 2}},
         false},
        {"3Dconnexion receiver's keyboard interface",
         2,
         {{"Manufacturer", "3Dconnexion"},
          {"Product", "CadMouse Pro Wireless"},
          {"Transport", "USB"},
          {"VendorID", 9583},
          {"ProductID", 50735},
          {"PrimaryUsagePage", 1},
          {"PrimaryUsage", 6}},
         false},
    };
    return devices;
}

class CadMouseClassifierTest : public MachineTest {};

TEST_F(CadMouseClassifierTest, TellsCadMiceFromOtherPointingDevices) {
    // Filled in table order, so senders[i] belongs to realisticDevices()[i].
    std::vector<std::uint64_t> senders;
    for (const RealisticDevice& device : realisticDevices()) {
        // A fresh setup for each device leaves the sender unset, and plugDevice returns the ID
        // under which the device is then known.
        sim::DeviceSetup setup;
        setup.depth = device.depth;
        setup.properties = device.properties;
        std::string error;
        senders.push_back(sim::plugDevice(setup, &error));
        // An ID of 0 means that the device was not plugged in. Stopping here keeps a failed setup
        // from looking like a wrong answer by the classifier.
        ASSERT_NE(senders.back(), 0u) << error;
    }
    // All plugged in at once: each is judged by its own properties.
    for (std::size_t i = 0; i < senders.size(); ++i) {
        SCOPED_TRACE(realisticDevices()[i].what);
        // No pool of the caller's: the classifier drains its own temporaries.
        EXPECT_EQ(isCadMouseSender(senders[i]), realisticDevices()[i].isCadMouse);
        // Checked inside the loop, so that an object left behind is reported under the device that
        // caused it.
        expectNothingHeld();
    }
}

TEST_F(CadMouseClassifierTest, JudgesTheDeviceAsItIsNow) {
    sim::DeviceSetup setup;
    setup.properties = cadMouse();
    const std::uint64_t sender = sim::plugDevice(setup);
    // Asserted, since the rest proves nothing unless the ID was first accepted.
    ASSERT_TRUE(isCadMouseSender(sender));
    ASSERT_TRUE(sim::unplugDevice(sender));
    // An ID without a device is answered with false; it is neither an error nor the earlier answer
    // repeated.
    EXPECT_FALSE(isCadMouseSender(sender));

    // The same sender ID plugged in again, as a different device.
    setup.sender = sender;
    // Row 4 is another maker's mouse on a USB receiver. Its usage page and usage are those of a
    // mouse, so only its manufacturer and product can turn the answer to false.
    setup.properties = realisticDevices()[4].properties;
    // Confirms that the simulator kept the requested ID; under a new one the check below would not
    // test the reuse.
    ASSERT_EQ(sim::plugDevice(setup), sender);
    EXPECT_FALSE(isCadMouseSender(sender));
    expectNothingHeld();
}

}  // namespace
}  // namespace halvorin::testing
