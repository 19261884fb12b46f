#include "tests/support/test_devices.h"

namespace halvorin::testing {

namespace {

// Generic Desktop, Mouse.
constexpr int kDesktopPage = 1;
constexpr int kMouseUsage = 2;

sim::PropertyList hidDevice(const std::string& manufacturer, const std::string& product,
                            const std::string& transport, int usagePage, int usage) {
    return {{"Manufacturer", manufacturer},
            {"Product", product},
            {"Transport", transport},
            {"PrimaryUsagePage", usagePage},
            {"PrimaryUsage", usage}};
}

}  // namespace

sim::PropertyList cadMouse(const std::string& product, const std::string& transport) {
    return hidDevice("3Dconnexion", product, transport, kDesktopPage, kMouseUsage);
}

sim::PropertyList cadMouseProWireless() {
    return cadMouse("3Dconnexion CadMouse Pro Wireless", "Bluetooth Low Energy");
}

sim::PropertyList cadMouseOddlySpelled() {
    return hidDevice("  3DCONNEXION\n", "3Dconnexion CadMouse", " usb ", kDesktopPage, kMouseUsage);
}

sim::PropertyList trackpad() { return hidDevice("Apple Inc.", "Magic Trackpad", "Bluetooth", 13, 5); }

sim::PropertyList otherMakersMouse() {
    return hidDevice("Logitech", "MX Master 3", "USB", kDesktopPage, kMouseUsage);
}

sim::PropertyList lookalike() { return cadMouse("CadMouseX"); }

sim::PropertyList spaceMouse() { return hidDevice("3Dconnexion", "SpaceMouse Wireless", "USB", kDesktopPage, 8); }

}  // namespace halvorin::testing
