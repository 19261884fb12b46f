#include "report/scenario_writing.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

#include "device/cadmouse_rules.h"
#include "device/property_text.h"

namespace halvorin::report {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// 2^32: a fraction that, like NaN and the infinities, has no 32-bit whole
// value, so that the usage rules fail on it as they do on those.
constexpr const char* kNoWholeValue = "4294967296.0";

// The longest name made from a product, before a number that makes it
// unique.
constexpr std::size_t kLongestName = 40;

bool tooLong(const std::string& name, std::size_t written) { return name.size() + 1 + written > kLongestArgument; }

std::string hexOf(const std::uint8_t* bytes, std::size_t count) {
    std::string hex;
    for (std::size_t i = 0; i < count; ++i) {
        hex.push_back(kHexDigits[bytes[i] >> 4]);
        hex.push_back(kHexDigits[bytes[i] & 0xF]);
    }
    return hex;
}

// Text, quoted; one too long for a line as the rules read it (see
// propertyArgument).
WrittenProperty stringArgument(const std::string& name, mac::NSStringRef text) {
    WrittenProperty written;
    QuotedText quoted = quotedText(text);
    std::optional<std::string> shortened;
    if (tooLong(name, quoted.text.size())) {
        static const mac::NSStringRef space = mac::constantString(" ");
        static const mac::NSStringRef nothing = mac::constantString("");
        // The rules trim before anything else, and drop a Transport's
        // spaces after that: neither changes what they decide.
        std::string how;
        const auto also = [&how](const std::string& what) { how += (how.empty() ? "" : ", ") + what; };
        mac::NSStringRef read = mac::stringByTrimmingCharactersInSet(text, mac::whitespaceAndNewlineCharacterSet());
        if (mac::length(read) != mac::length(text)) {
            also("without the white space around it");
        }
        if (name == "Transport") {
            const mac::NSStringRef joined = mac::stringByReplacingOccurrencesOfString(read, space, nothing);
            if (mac::length(joined) != mac::length(read)) {
                also("without its spaces");
            }
            read = joined;
        }
        quoted = quotedText(read);
        std::size_t characters = 0;
        if (tooLong(name, quoted.text.size())) {
            // Longer by far than any name the rules compare it with, and
            // still so when cut; what they test of its beginning is kept.
            if (const auto end = quotedPrefixLength(quoted.text, kKeptOfALongValue, characters)) {
                quoted.text.resize(*end);
                quoted.text += "\\u{2026}\"";
                also("as its first " + std::to_string(kKeptOfALongValue) + " characters and U+2026");
            }
        }
        shortened = name + " is " + std::to_string(mac::length(text)) + " characters long, too long for a line: written " +
                    how + ", which the rules judge alike";
    }
    written.argument = name + "=" + quoted.text;
    if (quoted.replacedSurrogate) {
        written.note = name + " holds an unpaired surrogate, which a scenario cannot write: written as U+FFFD";
    }
    if (shortened) {
        written.note = written.note ? *written.note + ", and " + *shortened : *shortened;
    }
    return written;
}

// The words for a device's kind in its name: the Generic Desktop page's
// usages of the USB HID Usage Tables 1.5, section 4, that a user may meet.
std::string kindOf(mac::NSObjectRef page, mac::NSObjectRef usage) {
    const auto number = [](mac::NSObjectRef value) -> std::optional<std::int32_t> {
        return mac::isKindOfNSNumber(value) ? int32ValueOf(static_cast<mac::NSNumberRef>(value)) : std::nullopt;
    };
    if (number(page) != 1) {
        return "device";
    }
    switch (number(usage).value_or(0)) {
    case 0x01: return "pointer";
    case 0x02: return "mouse";
    case 0x04: return "joystick";
    case 0x05: return "game-pad";
    case 0x06: return "keyboard";
    case 0x07: return "keypad";
    case 0x08: return "multi-axis-controller";
    default: return "device";
    }
}

bool isAsciiLetterOrDigit(std::uint32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The characters a name is made from, as code units: a string's, or the
// bytes of data that are printable ASCII.
std::u16string nameSource(mac::NSObjectRef product) {
    std::u16string units;
    if (mac::isKindOfNSString(product)) {
        const auto* text = static_cast<mac::NSStringRef>(product);
        for (mac::NSUInteger at = 0; at < mac::length(text); ++at) {
            units.push_back(static_cast<char16_t>(mac::characterAtIndex(text, at)));
        }
    } else if (product != nullptr && mac::CFGetTypeID(product) == mac::CFDataGetTypeID()) {
        const auto* data = static_cast<mac::CFDataRef>(product);
        const std::uint8_t* bytes = mac::CFDataGetBytePtr(data);
        for (mac::CFIndex i = 0; i < mac::CFDataGetLength(data); ++i) {
            units.push_back(bytes[i] >= 0x20 && bytes[i] < 0x7F ? bytes[i] : u' ');
        }
    }
    return units;
}

// Letters and digits of the source, every run of other characters one '-',
// at most kLongestName of them.
std::string lettersAndDigits(mac::NSObjectRef source) {
    std::string base;
    bool dash = false;
    for (char16_t unit : nameSource(source)) {
        if (isAsciiLetterOrDigit(unit)) {
            if (dash && !base.empty()) {
                base.push_back('-');
            }
            dash = false;
            base.push_back(static_cast<char>(unit));
        } else {
            dash = true;
        }
        if (base.size() >= kLongestName) {
            break;
        }
    }
    return base;
}

// A name begins with a letter or '_'.
std::string bareWord(std::string base) {
    if (base[0] >= '0' && base[0] <= '9') {
        base.insert(0, "_");
    }
    return base;
}

}  // namespace

WrittenProperty propertyArgument(const char* key, mac::NSObjectRef value) {
    const std::string name(key);
    if (mac::isKindOfNSString(value)) {
        return stringArgument(name, static_cast<mac::NSStringRef>(value));
    }
    WrittenProperty written;
    std::string& argument = written.argument;
    argument = name + "=";
    if (mac::isKindOfNSNumber(value)) {
        const auto* number = static_cast<mac::NSNumberRef>(value);
        const double floating = mac::isFloatingPoint(number) ? mac::doubleValue(number) : 0.0;
        if (mac::isFloatingPoint(number) && !std::isfinite(floating)) {
            const std::string substitute = floating < 0 ? std::string("-") + kNoWholeValue : kNoWholeValue;
            argument += substitute;
            written.note = name + " is " + numberText(number) + ", which a scenario cannot write: written as " +
                           substitute + ", which has no 32-bit whole value either";
            return written;
        }
        argument += numberText(number);
        return written;
    }
    if (value != nullptr && mac::CFGetTypeID(value) == mac::CFDataGetTypeID()) {
        const auto* data = static_cast<mac::CFDataRef>(value);
        const auto length = static_cast<std::size_t>(mac::CFDataGetLength(data));
        std::size_t kept = length;
        if (tooLong(name, 5 + 2 * length)) {
            kept = kKeptOfALongValue;
            written.note = name + " is " + std::to_string(length) + " bytes of data, too long for a line: written as its first " +
                           std::to_string(kept) + ", which the rules judge alike (of data they look at its kind alone)";
        }
        argument += "data:" + hexOf(mac::CFDataGetBytePtr(data), kept);
        return written;
    }
    argument += "data:";
    written.note = name + " is " + valueDescription(value) +
                   ", which a scenario cannot write: written as empty data, which the rules judge alike";
    return written;
}

WrittenProperty leftOutProductArgument(mac::NSObjectRef product) {
    WrittenProperty written;
    const std::string_view placeholder = kProductLeftOut;
    if (mac::isKindOfNSString(product)) {
        written.argument = std::string("Product=\"") + kProductLeftOut + "\"";
        written.note = "Product left out: Halvorin judges another maker's device without it, and text stands in its place";
        return written;
    }
    if (product != nullptr && mac::CFGetTypeID(product) == mac::CFDataGetTypeID()) {
        written.argument = "Product=data:" + hexOf(reinterpret_cast<const std::uint8_t*>(placeholder.data()), placeholder.size());
        written.note = "Product left out: Halvorin judges another maker's device without it, and data stands in its place";
        return written;
    }
    return propertyArgument("Product", product);
}

std::string DeviceNames::take(const std::string& base) {
    if (taken_.insert(base).second) {
        return base;
    }
    unsigned long& number = next_.try_emplace(base, 2).first->second;
    while (true) {
        std::string name = base + "-" + std::to_string(number++);
        if (taken_.insert(name).second) {
            return name;
        }
    }
}

std::string deviceName(mac::NSObjectRef product, DeviceNames& names) {
    std::string base = lettersAndDigits(product);
    // The maker's name in front of a product tells one device from no
    // other; the rules drop it too.
    constexpr std::string_view kMaker = "3dconnexion-";
    if (base.size() > kMaker.size()) {
        std::string start = base.substr(0, kMaker.size());
        for (char& c : start) {
            c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        }
        if (start == kMaker) {
            base.erase(0, kMaker.size());
        }
    }
    return names.take(bareWord(base.empty() ? "device" : base));
}

std::string makerAndKindName(mac::NSObjectRef manufacturer, mac::NSObjectRef usagePage, mac::NSObjectRef usage,
                             DeviceNames& names) {
    const std::string maker = lettersAndDigits(manufacturer);
    const std::string kind = kindOf(usagePage, usage);
    return names.take(bareWord(maker.empty() ? kind : maker + "-" + kind));
}

}  // namespace halvorin::report
