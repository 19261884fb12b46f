/*
 * Builds the machine that benchmarks look senders up on. setUpDesk boots it, then pairs a property
 * list from usbHidDevice with a depth for each device, and plug turns the pair into a sender ID or
 * ends the process. The IDs of the built-in devices are dropped; the other three go back to the
 * caller.
 */
#include "bench/simulated_desk.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/sim/control/io_registry.h"
#include "platform/sim/control/lifetime.h"

namespace bench {

namespace {

using sim::PropertyList;
using sim::PropertyValue;

// What a USB HID device's entry carries besides the five keys the rules
// read: the rules must not pay for the rest.
PropertyList usbHidDevice(const char* manufacturer, const char* product, int vendor, int productID,
                          int usage = 2) {
    // The usage page is fixed at 1 and the usage defaults to 2, so a device made with the default
    // passes both usage rules and its strings decide. With 6, as for the keyboard, the rule walk
    // ends at the usage, before any string is normalised.
    return {
        {"IOClass", "IOUSBHostHIDDevice"},
        {"IOProviderClass", "IOUSBHostInterface"},
        {"IOMatchCategory", "IODefaultMatchCategory"},
        {"IOProbeScore", 0},
        {"CFBundleIdentifier", "com.apple.driver.usb.IOUSBHostHIDDevice"},
        {"IOUserClientClass", "IOHIDLibUserClient"},
        {"IOGeneralInterest", "IOCommand is not serializable"},
        {"IOCFPlugInTypes", PropertyValue::data({0x7D, 0xDE, 0xEC, 0xA8, 0xA7, 0xB4, 0x11, 0xDA})},
        {"HIDDefaultBehavior", ""},
        {"Transport", "USB"},
        {"VendorID", vendor},
        {"VendorIDSource", 0},
        {"ProductID", productID},
        {"VersionNumber", 1024},
        {"Manufacturer", manufacturer},
        {"Product", product},
        {"SerialNumber", ""},
        {"LocationID", 337641472},
        {"CountryCode", 0},
        {"PrimaryUsagePage", 1},
        {"PrimaryUsage", usage},
        {"DeviceUsagePairs", PropertyValue::data({0x01, 0x00, 0x02, 0x00, 0x01, 0x00, 0x01, 0x00})},
        {"ReportInterval", 1000},
        {"MaxInputReportSize", 8},
        {"MaxOutputReportSize", 0},
        {"MaxFeatureReportSize", 2},
        {"ReportDescriptor", PropertyValue::data({0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x09, 0x01, 0xA1, 0x00,
                                                  0x05, 0x09, 0x19, 0x01, 0x29, 0x05, 0x15, 0x00, 0x25, 0x01,
                                                  0x95, 0x05, 0x75, 0x01, 0x81, 0x02, 0x95, 0x01, 0x75, 0x03,
                                                  0x81, 0x01, 0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x16, 0x01,
                                                  0x80, 0x26, 0xFF, 0x7F, 0x75, 0x10, 0x95, 0x02, 0x81, 0x06,
                                                  0x09, 0x38, 0x15, 0x81, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x01,
                                                  0x81, 0x06, 0xC0, 0xC0})},
        {"Built-In", false},
        {"PhysicalDeviceUniqueID", "6D1B2B0C-3E57-4C54-9A7E-5A1F0B2E9C41"},
        {"QueueSize", 0},
        {"HIDServiceSupport", true},
        {"DebugState", PropertyValue::data({0x00, 0x00, 0x00, 0x00})},
    };
}

std::uint64_t plug(int depth, PropertyList properties) {
    sim::DeviceSetup setup;
    setup.depth = depth;
    setup.properties = std::move(properties);
    std::string error;
    const std::uint64_t sender = sim::plugDevice(setup, &error);
    // Zero means failure and must not reach a benchmark: isCadMouseSender answers false for 0
    // before it touches the registry, so the run would time no lookup.
    if (sender == 0) {
        std::fprintf(stderr, "bench: cannot plug a device in: %s\n", error.c_str());
        std::abort();
    }
    return sender;
}

}  // namespace

DeskSenders setUpDesk() {
    sim::bootMachine();
    DeskSenders senders{};
    // The built-in devices come first, as they do at boot.
    plug(3, usbHidDevice("Apple Inc.", "Apple Internal Keyboard / Trackpad", 1452, 641, 6));
    plug(3, usbHidDevice("Apple Inc.", "Apple Internal Keyboard / Trackpad", 1452, 642));
    senders.cadMouse = plug(2, usbHidDevice("3Dconnexion", "CadMouse", 9583, 50739));
    // Same properties as the near mouse, so the two differ only in depth, 11 against 2, and
    // comparing them shows what the extra parent steps cost.
    senders.distantCadMouse = plug(11, usbHidDevice("3Dconnexion", "CadMouse", 9583, 50739));
    // With the default usage this device is refused only at the maker rule, after all three
    // strings have been normalised.
    senders.otherMaker = plug(2, usbHidDevice("Logitech", "USB Receiver", 1133, 50475));
    return senders;
}

}  // namespace bench
