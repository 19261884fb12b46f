// The CadMouse rules, written once, in the order they are applied: the
// decision (cadmouse_rules.h) and the reasons (recognition_reasons.h) both
// walk them here, so that a reason can never name a rule the decision does
// not make, nor miss one it does. Only device/ includes this header.
#pragma once

#include <cstdint>

#include "device/cadmouse_rules.h"
#include "device/foundation_values.h"
#include "device/recognition_reasons.h"

namespace halvorin {

namespace rules {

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

inline const Literals& literals() {
    static const Literals instance;
    return instance;
}

// Generic Desktop / Mouse, as the USB HID Usage Tables number them.
inline constexpr std::int32_t kGenericDesktopPage = 1;
inline constexpr std::int32_t kMouseUsage = 2;

inline mac::NSStringRef trimmedLowercase(mac::NSStringRef text) {
    return mac::lowercaseString(
        mac::stringByTrimmingCharactersInSet(text, mac::whitespaceAndNewlineCharacterSet()));
}

inline bool hasUsage(mac::NSObjectRef value, std::int32_t expected) {
    const std::optional<std::int32_t> integer = int32ValueOf(static_cast<mac::NSNumberRef>(value));
    return integer.has_value() && *integer == expected;
}

// The rule a dictionary failed, and what it failed on.
struct Failure {
    CadMouseRule rule;
    // The value the rule read, as stored (null for an absent key).
    mac::NSObjectRef value;
    // The string rules: the text they compared, once normalised.
    mac::NSStringRef normalised = nullptr;
    // The product rule: the maker's name stood in front and was dropped.
    bool makerPrefixDropped = false;
};

// Applies the rules in their order and answers whether all hold. At the
// first that fails, `failed` hears of it, and nothing after it is looked at
// but the string rules, which are all evaluated together.
template <class Failed>
inline bool walk(mac::CFDictionaryRef properties, Failed&& failed) {
    const Literals& text = literals();

    const mac::NSObjectRef manufacturerValue = mac::objectForKey(properties, text.manufacturerKey);
    if (!mac::isKindOfNSString(manufacturerValue)) {
        failed(Failure{CadMouseRule::manufacturerIsText, manufacturerValue});
        return false;
    }
    const mac::NSObjectRef productValue = mac::objectForKey(properties, text.productKey);
    if (!mac::isKindOfNSString(productValue)) {
        failed(Failure{CadMouseRule::productIsText, productValue});
        return false;
    }
    const mac::NSObjectRef transportValue = mac::objectForKey(properties, text.transportKey);
    if (!mac::isKindOfNSString(transportValue)) {
        failed(Failure{CadMouseRule::transportIsText, transportValue});
        return false;
    }

    const mac::NSObjectRef usagePage = mac::objectForKey(properties, text.usagePageKey);
    if (!mac::isKindOfNSNumber(usagePage)) {
        failed(Failure{CadMouseRule::usagePageIsNumber, usagePage});
        return false;
    }
    const mac::NSObjectRef usage = mac::objectForKey(properties, text.usageKey);
    if (!mac::isKindOfNSNumber(usage)) {
        failed(Failure{CadMouseRule::usageIsNumber, usage});
        return false;
    }
    if (!hasUsage(usagePage, kGenericDesktopPage)) {
        failed(Failure{CadMouseRule::usagePageIsGenericDesktop, usagePage});
        return false;
    }
    if (!hasUsage(usage, kMouseUsage)) {
        failed(Failure{CadMouseRule::usageIsMouse, usage});
        return false;
    }

    const mac::NSStringRef manufacturer = trimmedLowercase(static_cast<mac::NSStringRef>(manufacturerValue));

    // The maker's name may stand in front of the product's, once; what
    // follows it is not trimmed again.
    mac::NSStringRef product = trimmedLowercase(static_cast<mac::NSStringRef>(productValue));
    const bool makerPrefixDropped = mac::hasPrefix(product, text.makerPrefix);
    if (makerPrefixDropped) {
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
    if (!makerMatches) {
        failed(Failure{CadMouseRule::maker, manufacturerValue, manufacturer});
        return false;
    }
    if (!productMatches) {
        failed(Failure{CadMouseRule::product, productValue, product, makerPrefixDropped});
        return false;
    }
    if (!transportMatches) {
        failed(Failure{CadMouseRule::transport, transportValue, transport});
        return false;
    }
    return true;
}

}  // namespace rules

}  // namespace halvorin
