// Why a device is not recognised as a CadMouse, in a user's words: the first
// of the classifier's rules that its properties fail, in the rules' own
// order, or a sender that the lookup cannot climb from to its HID device.
// For halvorin-report; the agent itself never asks why.
#pragma once

#include <optional>
#include <string>

#include "device/foundation_values.h"

namespace halvorin {

// The rules, in the order they are applied.
enum class CadMouseRule {
    manufacturerIsText,
    productIsText,
    transportIsText,
    usagePageIsNumber,
    usageIsNumber,
    usagePageIsGenericDesktop,
    usageIsMouse,
    maker,
    product,
    transport,
};

struct UnmetCadMouseRule {
    CadMouseRule rule;
    // One line of printable ASCII, such as
    // `Manufacturer is "Logitech", not 3Dconnexion`.
    std::string reason;
};

// The first rule the dictionary fails; nothing exactly when
// matchesCadMouseProperties accepts it. Only reads `properties`; temporary
// strings are autoreleased into the caller's pool.
// With `productLeftOut`, a reason shows the Product by its kind alone (data
// without its bytes), for a report that leaves the Product's name out.
std::optional<UnmetCadMouseRule> firstUnmetCadMouseRule(mac::CFDictionaryRef properties, bool productLeftOut = false);

// The reason for a device whose events come from `depth` levels below its
// HID device, further than the lookup climbs.
std::string senderOutOfReachReason(unsigned depth);

}  // namespace halvorin
