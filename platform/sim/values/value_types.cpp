// What a property value is and what it holds, beyond the kind tests the
// rules make: Core Foundation's type of each value, the bytes of data, and a
// string's UTF-16 code units one at a time (device/foundation_values.h).
#include <cstdio>
#include <cstdlib>

#include "device/foundation_values.h"
#include "platform/sim/control/property_values.h"
#include "platform/sim/control/string.h"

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

}  // namespace mac
