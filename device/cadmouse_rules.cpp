#include "device/cadmouse_rules.h"

#include <cmath>
#include <limits>

#include "device/cadmouse_rule_walk.h"

namespace halvorin {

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
    // The decision needs no word of why: the walk without a listener.
    return rules::walk(properties, [](const rules::Failure&) {});
}

}  // namespace halvorin
