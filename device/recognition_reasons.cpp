#include "device/recognition_reasons.h"

#include <cstdint>

#include "device/cadmouse_rule_walk.h"
#include "device/property_text.h"
#include "device/sender_device_lookup.h"

namespace halvorin {

namespace {

// The names of the usage pages and of the Generic Desktop page's usages
// that a user may meet on a pointing device's HID device: from the USB HID
// Usage Tables 1.5, section 3 (the pages) and section 4 (Generic Desktop).
std::string pageName(std::int32_t page) {
    switch (page) {
    case 0x01: return " (Generic Desktop)";
    case 0x07: return " (Keyboard/Keypad)";
    case 0x08: return " (LEDs)";
    case 0x09: return " (Button)";
    case 0x0C: return " (Consumer)";
    case 0x0D: return " (Digitizers)";
    default: return page >= 0xFF00 && page <= 0xFFFF ? " (vendor-defined)" : "";
    }
}

std::string usageName(std::int32_t usage) {
    switch (usage) {
    case 0x01: return " (a pointer)";
    case 0x02: return " (a mouse)";
    case 0x04: return " (a joystick)";
    case 0x05: return " (a game pad)";
    case 0x06: return " (a keyboard)";
    case 0x07: return " (a keypad)";
    case 0x08: return " (a multi-axis controller)";
    case 0x80: return " (system controls)";
    default: return "";
    }
}

std::string wrongKind(const char* key, mac::NSObjectRef value, const char* wanted) {
    if (value == nullptr) {
        return std::string(key) + " is missing";
    }
    return std::string(key) + " is " + valueDescription(value) + ", not " + wanted;
}

// A usage number, and how the rule reads it when that is not plain.
std::string usageText(mac::NSObjectRef value, std::string (*name)(std::int32_t)) {
    const auto* number = static_cast<mac::NSNumberRef>(value);
    const std::optional<std::int32_t> integer = int32ValueOf(number);
    const std::string written = isBooleanValue(value) ? "the boolean " + numberText(number) : numberText(number);
    if (!integer) {
        return written + ", which is no 32-bit whole number";
    }
    if (isBooleanValue(value) || mac::isFloatingPoint(number)) {
        return written + ", read as " + std::to_string(*integer) + name(*integer);
    }
    return written + name(*integer);
}

std::string reasonFor(const rules::Failure& failure, bool productLeftOut) {
    switch (failure.rule) {
    case CadMouseRule::manufacturerIsText: return wrongKind("Manufacturer", failure.value, "text");
    case CadMouseRule::productIsText:
        if (productLeftOut && failure.value != nullptr && mac::CFGetTypeID(failure.value) == mac::CFDataGetTypeID()) {
            return "Product is data (its bytes left out of this report), not text";
        }
        return wrongKind("Product", failure.value, "text");
    case CadMouseRule::transportIsText: return wrongKind("Transport", failure.value, "text");
    case CadMouseRule::usagePageIsNumber: return wrongKind("PrimaryUsagePage", failure.value, "a number");
    case CadMouseRule::usageIsNumber: return wrongKind("PrimaryUsage", failure.value, "a number");
    case CadMouseRule::usagePageIsGenericDesktop:
        return "PrimaryUsagePage is " + usageText(failure.value, pageName) + ", not 1" +
               pageName(rules::kGenericDesktopPage);
    case CadMouseRule::usageIsMouse:
        return "PrimaryUsage is " + usageText(failure.value, usageName) + ", not 2" + usageName(rules::kMouseUsage);
    case CadMouseRule::maker:
        return "Manufacturer is " + shownText(static_cast<mac::NSStringRef>(failure.value)) +
               ", not 3Dconnexion";
    case CadMouseRule::product: {
        std::string reason = "Product is " + shownText(static_cast<mac::NSStringRef>(failure.value));
        if (failure.makerPrefixDropped) {
            reason += ": after the maker's name it reads " + shownText(failure.normalised);
        }
        return reason + ", not CadMouse or a name that begins \"CadMouse \"";
    }
    case CadMouseRule::transport:
        return "Transport is " + shownText(static_cast<mac::NSStringRef>(failure.value)) +
               ", not USB, Bluetooth or Bluetooth Low Energy";
    }
    return "an unknown rule fails";
}

}  // namespace

std::optional<UnmetCadMouseRule> firstUnmetCadMouseRule(mac::CFDictionaryRef properties, bool productLeftOut) {
    std::optional<UnmetCadMouseRule> unmet;
    rules::walk(properties, [&unmet, productLeftOut](const rules::Failure& failure) {
        unmet = UnmetCadMouseRule{failure.rule, reasonFor(failure, productLeftOut)};
    });
    return unmet;
}

std::string senderOutOfReachReason(unsigned depth) {
    return "its events come from " + std::to_string(depth) + " levels below the HID device, and the lookup climbs at most " +
           std::to_string(kSenderLookupMaxSteps);
}

}  // namespace halvorin
