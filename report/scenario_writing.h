// How halvorin-report writes what it found in the scenario language: a
// property of a device as a `KEY=VALUE` argument that reads back as the same
// kind and value, and a device's name.
#pragma once

#include <optional>
#include <set>
#include <string>

#include "device/foundation_values.h"

namespace halvorin::report {

struct WrittenProperty {
    std::string argument;  // KEY=VALUE
    // Set when a scenario cannot hold the value exactly: what was written
    // instead, and why it is judged alike. One line of printable ASCII.
    std::optional<std::string> note;
};

// `key` must be a bare word. A string is quoted (device/property_text.h),
// a number keeps its kind (an integer, a fraction, a boolean), data is
// `data:HEX`. What the language has no form for is written as the nearest
// value that every rule judges alike, with a note: NaN and the infinities as
// fractions that have no 32-bit whole value either, an unpaired surrogate as
// U+FFFD, an array or a dictionary as empty data (the rules' "anything
// else").
WrittenProperty propertyArgument(const char* key, mac::NSObjectRef value);

// A device's name for the scenario: made from its product's name (text, or
// bytes that are printable ASCII), its letters and digits kept and every run
// of other characters made one '-', cut at 40 characters, without the
// maker's name in front, "device" when nothing is left; unique among
// `taken`, into which it goes.
std::string deviceName(mac::NSObjectRef product, std::set<std::string>& taken);

}  // namespace halvorin::report
