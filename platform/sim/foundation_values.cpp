// Foundation's and Core Foundation's value calls, as the device rules use
// them, thin over the property values and the text operations in values/.
#include "device/foundation_values.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "platform/sim/control/property_values.h"
#include "platform/sim/control/string.h"
#include "platform/sim/values/text_operations.h"

namespace {

// Core Foundation registers its types at run time and numbers them in that
// order, so the real numbers differ between releases; only whether two are
// equal means anything. These are the simulated machine's own.
enum TypeID : mac::CFTypeID {
    kStringType = 7,
    kDictionaryType = 18,
    kArrayType = 19,
    kDataType = 20,
    kBooleanType = 21,
    kNumberType = 22,
    // Everything else the simulated machine makes (events, taps, menus...).
    kOtherType = 1,
};

}  // namespace

namespace mac {

// What a property value is and what it holds, beyond the kind tests the
// rules make: Core Foundation's type of each value, the bytes of data, and a
// string's UTF-16 code units one at a time.
CFTypeID CFGetTypeID(CFTypeRef value) {
    if (value == nullptr) {
        // The platform crashes on a null value: a programming fault.
        std::fprintf(stderr, "halvorin-sim: CFGetTypeID of NULL\n");
        std::abort();
    }
    const sim::Object* object = sim::objectFrom(value);
    switch (object->kind()) {
    case sim::Kind::string: return kStringType;
    case sim::Kind::dictionary: return kDictionaryType;
    case sim::Kind::array: return kArrayType;
    case sim::Kind::data: return kDataType;
    case sim::Kind::number:
        // A boolean is one of the two constants of a type of their own,
        // though it answers to NSNumber's messages as an integer.
        return static_cast<const sim::Number*>(object)->type() == sim::Number::Type::boolean ? kBooleanType
                                                                                          : kNumberType;
    default: return kOtherType;
    }
}

CFTypeID CFBooleanGetTypeID() { return kBooleanType; }
CFTypeID CFDataGetTypeID() { return kDataType; }
CFTypeID CFArrayGetTypeID() { return kArrayType; }
CFTypeID CFDictionaryGetTypeID() { return kDictionaryType; }

CFIndex CFDataGetLength(CFDataRef data) {
    return static_cast<CFIndex>(sim::as<sim::Data>(data, sim::Kind::data)->bytes().size());
}

const std::uint8_t* CFDataGetBytePtr(CFDataRef data) {
    const std::vector<std::uint8_t>& bytes = sim::as<sim::Data>(data, sim::Kind::data)->bytes();
    // Empty data has no bytes to point at.
    return bytes.empty() ? nullptr : bytes.data();
}

unichar characterAtIndex(NSStringRef string, NSUInteger index) {
    if (string == nullptr) {
        return 0;
    }
    const std::u16string& text = sim::stringFrom(string)->text();
    if (index >= text.size()) {
        // The platform raises a range exception here: a programming fault.
        std::fprintf(stderr, "halvorin-sim: characterAtIndex: index %lu beyond length %zu\n", index, text.size());
        std::abort();
    }
    return text[index];
}

// Foundation's value operations, as the device rules use them. A message to
// nil answers nil, 0 or NO, as in Objective-C.

namespace {

const std::u16string& textOf(NSStringRef string) { return sim::stringFrom(string)->text(); }

// A new string, autoreleased.
NSStringRef autoreleasedString(std::u16string text) {
    auto* string = new sim::String(std::move(text));
    string->autorelease();
    return sim::stringHandle(string);
}

// The receiver itself, unchanged: immutable strings are handed back rather
// than copied, with a reference of their own that the pool gives up.
NSStringRef autoreleasedReceiver(NSStringRef string) {
    sim::Object* object = sim::stringFrom(string);
    object->retain();
    object->autorelease();
    return string;
}

}  // namespace

NSObjectRef objectForKey(CFDictionaryRef dictionary, NSStringRef key) {
    if (dictionary == nullptr || key == nullptr) {
        return nullptr;
    }
    return sim::dictionaryFrom(dictionary)->find(std::u16string_view(textOf(key)));
}

bool isKindOfNSString(NSObjectRef value) {
    return value != nullptr && sim::objectFrom(value)->kind() == sim::Kind::string;
}

bool isKindOfNSNumber(NSObjectRef value) {
    return value != nullptr && sim::objectFrom(value)->kind() == sim::Kind::number;
}

bool isFloatingPoint(NSNumberRef number) {
    return number != nullptr && sim::numberFrom(number)->type() == sim::Number::Type::floating;
}

long long longLongValue(NSNumberRef number) {
    if (number == nullptr) {
        return 0;
    }
    const sim::Number* value = sim::numberFrom(number);
    if (value->type() != sim::Number::Type::floating) {
        return value->integer();
    }
    // Truncated toward zero; what does not fit saturates rather than being
    // undefined, and NaN reads 0.
    return sim::saturatedInteger(value->floating());
}

double doubleValue(NSNumberRef number) {
    if (number == nullptr) {
        return 0.0;
    }
    const sim::Number* value = sim::numberFrom(number);
    return value->type() == sim::Number::Type::floating ? value->floating()
                                                        : static_cast<double>(value->integer());
}

NSCharacterSetRef whitespaceAndNewlineCharacterSet() {
    return sim::handle<NSCharacterSetRef>(sim::whitespaceAndNewlines());
}

NSStringRef stringByTrimmingCharactersInSet(NSStringRef string, NSCharacterSetRef set) {
    if (string == nullptr) {
        return nullptr;
    }
    if (set == nullptr) {
        return autoreleasedReceiver(string);
    }
    const icu::UnicodeSet& characters = sim::as<sim::CharacterSet>(set, sim::Kind::characterSet)->set();
    const std::u16string& text = textOf(string);
    const std::u16string_view trimmed = sim::trimmedText(text, characters);
    if (trimmed.size() == text.size()) {
        return autoreleasedReceiver(string);
    }
    return autoreleasedString(std::u16string(trimmed));
}

NSStringRef lowercaseString(NSStringRef string) {
    if (string == nullptr) {
        return nullptr;
    }
    return autoreleasedString(sim::lowercasedText(textOf(string)));
}

NSStringRef stringByReplacingOccurrencesOfString(NSStringRef string, NSStringRef target,
                                                 NSStringRef replacement) {
    if (string == nullptr) {
        return nullptr;
    }
    const std::u16string& text = textOf(string);
    const std::u16string& what = target == nullptr ? std::u16string() : textOf(target);
    if (what.empty() || text.find(what) == std::u16string::npos) {
        return autoreleasedReceiver(string);
    }
    const std::u16string by = replacement == nullptr ? std::u16string() : textOf(replacement);
    return autoreleasedString(sim::replacedText(text, what, by));
}

bool isEqualToString(NSStringRef string, NSStringRef other) {
    if (string == nullptr || other == nullptr) {
        return false;
    }
    return sim::sameText(textOf(string), textOf(other));
}

bool hasPrefix(NSStringRef string, NSStringRef prefix) {
    if (string == nullptr || prefix == nullptr) {
        return false;
    }
    const std::u16string& text = textOf(string);
    const std::u16string& start = textOf(prefix);
    // As on the platform, no string begins with the empty string.
    return !start.empty() && text.size() >= start.size() &&
           sim::sameText(std::u16string_view(text).substr(0, start.size()), start);
}

NSUInteger length(NSStringRef string) {
    return string == nullptr ? 0 : static_cast<NSUInteger>(textOf(string).size());
}

NSStringRef substringFromIndex(NSStringRef string, NSUInteger index) {
    if (string == nullptr) {
        return nullptr;
    }
    const std::u16string& text = textOf(string);
    if (index > text.size()) {
        // The platform raises a range exception here: a programming fault.
        std::fprintf(stderr, "halvorin-sim: substringFromIndex: index %lu beyond length %zu\n", index, text.size());
        std::abort();
    }
    if (index == 0) {
        return autoreleasedReceiver(string);
    }
    return autoreleasedString(text.substr(index));
}

}  // namespace mac
