// Foundation's property values over the real classes: dictionary lookup,
// kind tests, numbers and the string operations of the device rules, each
// one message to the object behind the handle.
#include "device/foundation_values.h"

#import <Foundation/Foundation.h>

#include <cstring>
#include <type_traits>

#include "platform/macos/object_bridge.h"

using macos::autoreleased;
using macos::object;

static_assert(std::is_same_v<mac::CFTypeID, ::CFTypeID>);
static_assert(std::is_same_v<mac::unichar, ::unichar>);
static_assert(std::is_same_v<std::uint8_t, ::UInt8>);

mac::NSObjectRef mac::objectForKey(mac::CFDictionaryRef dictionary, mac::NSStringRef key) {
    // Borrowed: the dictionary keeps its value for as long as it lives.
    return (__bridge mac::NSObjectRef)[object<NSDictionary>(dictionary) objectForKey:object<NSString>(key)];
}

bool mac::isKindOfNSString(mac::NSObjectRef value) {
    return [object<NSObject>(value) isKindOfClass:[NSString class]];
}

bool mac::isKindOfNSNumber(mac::NSObjectRef value) {
    // Core Foundation's booleans are NSNumbers too.
    return [object<NSObject>(value) isKindOfClass:[NSNumber class]];
}

bool mac::isFloatingPoint(mac::NSNumberRef number) {
    // The number's own encoding: "f" for float, "d" for double; integers and
    // booleans use the integer codes.
    const char* const type = [object<NSNumber>(number) objCType];
    return type != nullptr && (std::strcmp(type, "f") == 0 || std::strcmp(type, "d") == 0);
}

long long mac::longLongValue(mac::NSNumberRef number) {
    return [object<NSNumber>(number) longLongValue];
}

double mac::doubleValue(mac::NSNumberRef number) {
    return [object<NSNumber>(number) doubleValue];
}

mac::NSCharacterSetRef mac::whitespaceAndNewlineCharacterSet() {
    return autoreleased<mac::NSCharacterSetRef>([NSCharacterSet whitespaceAndNewlineCharacterSet]);
}

mac::NSStringRef mac::stringByTrimmingCharactersInSet(mac::NSStringRef string, mac::NSCharacterSetRef set) {
    return autoreleased<mac::NSStringRef>(
        [object<NSString>(string) stringByTrimmingCharactersInSet:object<NSCharacterSet>(set)]);
}

mac::NSStringRef mac::lowercaseString(mac::NSStringRef string) {
    // NSString's lowercaseString is the canonical mapping, not the one of
    // the user's locale.
    return autoreleased<mac::NSStringRef>([object<NSString>(string) lowercaseString]);
}

mac::NSStringRef mac::stringByReplacingOccurrencesOfString(mac::NSStringRef string, mac::NSStringRef target,
                                                           mac::NSStringRef replacement) {
    return autoreleased<mac::NSStringRef>([object<NSString>(string)
        stringByReplacingOccurrencesOfString:object<NSString>(target)
                                  withString:object<NSString>(replacement)]);
}

bool mac::isEqualToString(mac::NSStringRef string, mac::NSStringRef other) {
    return [object<NSString>(string) isEqualToString:object<NSString>(other)];
}

bool mac::hasPrefix(mac::NSStringRef string, mac::NSStringRef prefix) {
    return [object<NSString>(string) hasPrefix:object<NSString>(prefix)];
}

mac::NSUInteger mac::length(mac::NSStringRef string) {
    return [object<NSString>(string) length];
}

mac::NSStringRef mac::substringFromIndex(mac::NSStringRef string, mac::NSUInteger index) {
    return autoreleased<mac::NSStringRef>([object<NSString>(string) substringFromIndex:index]);
}

mac::CFTypeID mac::CFGetTypeID(mac::CFTypeRef value) {
    return ::CFGetTypeID(value);
}

mac::CFTypeID mac::CFBooleanGetTypeID() {
    return ::CFBooleanGetTypeID();
}

mac::CFTypeID mac::CFDataGetTypeID() {
    return ::CFDataGetTypeID();
}

mac::CFTypeID mac::CFArrayGetTypeID() {
    return ::CFArrayGetTypeID();
}

mac::CFTypeID mac::CFDictionaryGetTypeID() {
    return ::CFDictionaryGetTypeID();
}

mac::CFIndex mac::CFDataGetLength(mac::CFDataRef data) {
    return ::CFDataGetLength(reinterpret_cast<::CFDataRef>(data));
}

const std::uint8_t* mac::CFDataGetBytePtr(mac::CFDataRef data) {
    // Borrowed: the bytes live as long as the data does.
    return ::CFDataGetBytePtr(reinterpret_cast<::CFDataRef>(data));
}

mac::unichar mac::characterAtIndex(mac::NSStringRef string, mac::NSUInteger index) {
    return [object<NSString>(string) characterAtIndex:index];
}
