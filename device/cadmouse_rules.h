// The decision side of the classifier: the CadMouse rules applied to one
// property dictionary. Calls nothing but the value operations of
// device/foundation_values.h, so it runs the same on every platform.
#pragma once

#include <cstdint>
#include <optional>

#include "device/foundation_values.h"

namespace halvorin {

// True when Manufacturer, Product and Transport are strings and
// PrimaryUsagePage/PrimaryUsage are numbers 1/2, and the normalised strings
// name a 3Dconnexion CadMouse on USB or Bluetooth. Only reads `properties`.
// Temporary strings are autoreleased into the caller's pool.
bool matchesCadMouseProperties(mac::CFDictionaryRef properties);

// A number's value as a 32-bit signed integer, a floating-point value
// truncated toward zero; nothing for NaN, infinities and values outside the
// 32-bit range before or after truncation.
std::optional<std::int32_t> int32ValueOf(mac::NSNumberRef number);

}  // namespace halvorin
