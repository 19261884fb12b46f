#include "device/cadmouse_rules.h"

#include <cmath>
#include <limits>

namespace halvorin {

namespace {

// Literals compiled into the program once, never per call.
struct Literals {
    mac::NSStringRef manufacturerKey = mac::constantString("Manufacturer");
    mac::NSStringRef productKey = mac::constantString("Product");
    mac::NSStringRef transportKey = mac::constantString("Transport");
    mac::NSStringRef usagePageKey = mac::constantString("PrimaryUsagePage");
    mac::NSStringRef usageKey = mac::constantString("PrimaryUsage");

    mac::NSStringRef maker = mac::constantString("3dconnexion");
    mac::NSStringRef makerPrefix = mac::constantString("3dconnexion ");
    mac::NSStringRef product = mac::constantString("cadmouse");
    mac::NSStringRef productPrefix = mac::constantString("cadmouse ");
    mac::NSStringRef usb = mac::constantString("usb");
    mac::NSStringRef bluetooth = mac::constantString("bluetooth");
    mac::NSStringRef bluetoothLowEnergy = mac::constantString("bluetoothlowenergy");
    mac::NSStringRef space = mac::constantString(" ");
    mac::NSStringRef empty = mac::constantString("");
};

const Literals& literals() {
    static const Literals instance;
    return instance;
}

// Generic Desktop / Mouse, as the USB HID Usage Tables number them.
constexpr std::int32_t kGenericDesktopPage = 1;
constexpr std::int32_t kMouseUsage = 2;

mac::NSStringRef trimmedLowercase(mac::NSStringRef text) {
    return mac::lowercaseString(
        mac::stringByTrimmingCharactersInSet(text, mac::whitespaceAndNewlineCharacterSet()));
}

bool hasUsage(mac::NSObjectRef value, std::int32_t expected) {
    const std::optional<std::int32_t> integer = int32ValueOf(static_cast<mac::NSNumberRef>(value));
    return integer.has_value() && *integer == expected;
}

}  // namespace

std::optional<std::int32_t> int32ValueOf(mac::NSNumberRef number) {
    constexpr auto lowest = std::numeric_limits<std::int32_t>::min();
    constexpr auto highest = std::numeric_limits<std::int32_t>::max();
    if (mac::isFloatingPoint(number)) {
        const double value = mac::doubleValue(number);
        // A value outside the range would be undefined to convert; one that
        // is not finite has no integer value at all.
        if (!std::isfinite(value)) {
            return std::nullopt;
        }
        const double truncated = std::trunc(value);
        if (truncated < static_cast<double>(lowest) || truncated > static_cast<double>(highest)) {
            return std::nullopt;
        }
        return static_cast<std::int32_t>(truncated);
    }
    // An integer that does not fit is not silently wrapped into one that does
    // (4294967297 must not read as 1).
    const long long value = mac::longLongValue(number);
    if (value < lowest || value > highest) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

bool matchesCadMouseProperties(mac::CFDictionaryRef properties) {
    const Literals& text = literals();

    const mac::NSObjectRef manufacturerValue = mac::objectForKey(properties, text.manufacturerKey);
    if (!mac::isKindOfNSString(manufacturerValue)) {
        return false;
    }
    const mac::NSObjectRef productValue = mac::objectForKey(properties, text.productKey);
    if (!mac::isKindOfNSString(productValue)) {
        return false;
    }
    const mac::NSObjectRef transportValue = mac::objectForKey(properties, text.transportKey);
    if (!mac::isKindOfNSString(transportValue)) {
        return false;
    }

    const mac::NSObjectRef usagePage = mac::objectForKey(properties, text.usagePageKey);
    if (!mac::isKindOfNSNumber(usagePage)) {
        return false;
    }
    const mac::NSObjectRef usage = mac::objectForKey(properties, text.usageKey);
    if (!mac::isKindOfNSNumber(usage)) {
        return false;
    }
    if (!hasUsage(usagePage, kGenericDesktopPage) || !hasUsage(usage, kMouseUsage)) {
        return false;
    }

    const mac::NSStringRef manufacturer = trimmedLowercase(static_cast<mac::NSStringRef>(manufacturerValue));

    // The maker's name may stand in front of the product's, once; what
    // follows it is not trimmed again.
    mac::NSStringRef product = trimmedLowercase(static_cast<mac::NSStringRef>(productValue));
    if (mac::hasPrefix(product, text.makerPrefix)) {
        product = mac::substringFromIndex(product, mac::length(text.makerPrefix));
    }

    // "Bluetooth Low Energy" and "BluetoothLowEnergy" are the same transport.
    const mac::NSStringRef transport = mac::stringByReplacingOccurrencesOfString(
        trimmedLowercase(static_cast<mac::NSStringRef>(transportValue)), text.space, text.empty);

    const bool makerMatches = mac::isEqualToString(manufacturer, text.maker);
    const bool productMatches =
        mac::isEqualToString(product, text.product) || mac::hasPrefix(product, text.productPrefix);
    const bool transportMatches = mac::isEqualToString(transport, text.usb) ||
                                  mac::isEqualToString(transport, text.bluetooth) ||
                                  mac::isEqualToString(transport, text.bluetoothLowEnergy);
    return makerMatches && productMatches && transportMatches;
}

}  // namespace halvorin
