#include "report/scenario_writing.h"

#include <cmath>
#include <cstdint>
#include <string_view>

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
    WrittenProperty written;
    const std::string name(key);
    std::string& argument = written.argument;
    argument = name + "=";
    if (mac::isKindOfNSString(value)) {
        const QuotedText quoted = quotedText(static_cast<mac::NSStringRef>(value));
        argument += quoted.text;
        if (quoted.replacedSurrogate) {
            written.note = name + " holds an unpaired surrogate, which a scenario cannot write: written as U+FFFD";
        }
        return written;
    }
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
        const std::uint8_t* bytes = mac::CFDataGetBytePtr(data);
        argument += "data:";
        for (mac::CFIndex i = 0; i < mac::CFDataGetLength(data); ++i) {
            argument.push_back(kHexDigits[bytes[i] >> 4]);
            argument.push_back(kHexDigits[bytes[i] & 0xF]);
        }
        return written;
    }
    argument += "data:";
    written.note = name + " is " + valueDescription(value) +
                   ", which a scenario cannot write: written as empty data, which the rules judge alike";
    return written;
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


}  // namespace halvorin::report
