// Foundation's property values, as the device rules read them: dictionary
// lookup, kind tests, numbers, and the few string operations the rules need.
//
// Strings and numbers are immutable. Every string an operation here returns
// is autoreleased: it lives until the innermost autorelease pool is drained.
#pragma once

#include <cstdint>

#include "platform/core_foundation.h"

namespace mac {

struct NSNumberObject;
using NSNumberRef = const NSNumberObject*;
struct NSCharacterSetObject;
using NSCharacterSetRef = const NSCharacterSetObject*;
struct CFDataObject;
using CFDataRef = const CFDataObject*;
using CFTypeID = unsigned long;
using unichar = std::uint16_t;

// The value stored under `key`, borrowed from the dictionary, or null.
NSObjectRef objectForKey(CFDictionaryRef dictionary, NSStringRef key);

bool isKindOfNSString(NSObjectRef value);
// True for integers, floating-point values and booleans alike.
bool isKindOfNSNumber(NSObjectRef value);

// What a number holds. A boolean is an integer 1 or 0.
bool isFloatingPoint(NSNumberRef number);
long long longLongValue(NSNumberRef number);
double doubleValue(NSNumberRef number);

// Which of Core Foundation's types a value is, for telling apart what the
// kind tests above group together: a boolean (kCFBooleanTrue, an NSNumber
// too) from a number that counts, data from arrays and dictionaries.
CFTypeID CFGetTypeID(CFTypeRef value);
CFTypeID CFBooleanGetTypeID();
CFTypeID CFDataGetTypeID();
CFTypeID CFArrayGetTypeID();
CFTypeID CFDictionaryGetTypeID();

// A data value's bytes, borrowed from it.
CFIndex CFDataGetLength(CFDataRef data);
const std::uint8_t* CFDataGetBytePtr(CFDataRef data);

// The platform's white-space-and-newline set: tab, U+000A to U+000D, space,
// U+0085, U+00A0, U+1680, U+2000 to U+200B (zero width space included),
// U+2028, U+2029, U+202F, U+205F and U+3000.
NSCharacterSetRef whitespaceAndNewlineCharacterSet();
NSStringRef stringByTrimmingCharactersInSet(NSStringRef string, NSCharacterSetRef set);
// Unicode default lowercase mapping, tailored to no locale.
NSStringRef lowercaseString(NSStringRef string);
NSStringRef stringByReplacingOccurrencesOfString(NSStringRef string, NSStringRef target,
                                                 NSStringRef replacement);
bool isEqualToString(NSStringRef string, NSStringRef other);
bool hasPrefix(NSStringRef string, NSStringRef prefix);
// Lengths and indices count UTF-16 code units, as the platform's strings do.
NSUInteger length(NSStringRef string);
NSStringRef substringFromIndex(NSStringRef string, NSUInteger index);
// The code unit at `index`, which must be below the length: a character
// outside the Basic Multilingual Plane is two of them, a surrogate pair.
unichar characterAtIndex(NSStringRef string, NSUInteger index);

}  // namespace mac
