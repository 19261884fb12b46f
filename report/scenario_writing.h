// How halvorin-report writes what it found in the scenario language: a
// property of a device as a `KEY=VALUE` argument that reads back as the same
// kind and value, and a device's name.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "device/foundation_values.h"
#include "simulator/scenario/line_limit.h"

namespace halvorin::report {

// The longest argument written whole: the five of a device line, with its
// name and depth, stay well inside the line a scenario may hold.
inline constexpr std::size_t kLongestArgument = simulator::scenario::kMaximumLineLength / 8;
// How much of a value too long to write whole is kept: its first characters
// of text, or bytes of data.
inline constexpr std::size_t kKeptOfALongValue = 4096;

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
//
// A value whose argument would be longer than kLongestArgument is written
// as the rules read it, with a note: text without the white space the rules
// trim from its ends (a Transport without its spaces too, which the rules
// drop), and if that is still too long, its first kKeptOfALongValue
// characters and U+2026: the rules compare the whole with short names and
// test only how it begins, so the verdict stays. Data keeps its first
// kKeptOfALongValue bytes: the rules look at nothing of data but its kind.
WrittenProperty propertyArgument(const char* key, mac::NSObjectRef value);

// What a device with its Product left out has in its place: text or data
// (the same kind as the Product) that names no one.
inline constexpr const char* kProductLeftOut = "(left out)";
WrittenProperty leftOutProductArgument(mac::NSObjectRef product);

// The names given to the devices of one report. A name is a bare word made
// unique with a number: the second device of a name gets NAME-2, the next
// NAME-3, and so on; each name remembers the number it got to, so that n
// devices of one name cost n tries, not n²/2.
class DeviceNames {
public:
    // `base` if no device has it yet, otherwise the first of `base-2`,
    // `base-3`, ... past those given before that is free.
    std::string take(const std::string& base);

private:
    std::unordered_set<std::string> taken_;
    std::unordered_map<std::string, unsigned long> next_;
};

// A device's name for the scenario: made from its product's name (text, or
// bytes that are printable ASCII), its letters and digits kept and every run
// of other characters made one '-', cut at 40 characters, without the
// maker's name in front, "device" when nothing is left; unique among
// `names`.
std::string deviceName(mac::NSObjectRef product, DeviceNames& names);

// The name of a device whose Product is left out: its maker's name, made as
// a product's is, and its kind, from its usage (`Logitech-mouse`,
// `Apple-Inc-keyboard`); unique among `names`.
std::string makerAndKindName(mac::NSObjectRef manufacturer, mac::NSObjectRef usagePage, mac::NSObjectRef usage,
                             DeviceNames& names);

}  // namespace halvorin::report
