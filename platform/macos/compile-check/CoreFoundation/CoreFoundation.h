// Stand-in for <CoreFoundation/CoreFoundation.h>: the part the platform
// layer uses. Written from Apple's public documentation; see ../README.md.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#if defined(__OBJC__)
#define HALVORIN_CF_BRIDGED(T) __attribute__((objc_bridge(T)))
#define HALVORIN_CF_BRIDGED_MUTABLE(T) __attribute__((objc_bridge_mutable(T)))
#else
#define HALVORIN_CF_BRIDGED(T)
#define HALVORIN_CF_BRIDGED_MUTABLE(T)
#endif

extern "C" {

typedef unsigned char Boolean;
typedef uint32_t UInt32;
typedef signed long CFIndex;
typedef const void* CFTypeRef;

typedef const struct HALVORIN_CF_BRIDGED(id) __CFAllocator* CFAllocatorRef;
typedef const struct HALVORIN_CF_BRIDGED(NSString) __CFString* CFStringRef;
typedef const struct HALVORIN_CF_BRIDGED(NSDictionary) __CFDictionary* CFDictionaryRef;
typedef struct HALVORIN_CF_BRIDGED_MUTABLE(NSMutableDictionary) __CFDictionary* CFMutableDictionaryRef;
typedef const struct HALVORIN_CF_BRIDGED(NSNumber) __CFBoolean* CFBooleanRef;
typedef struct HALVORIN_CF_BRIDGED(NSMachPort) __CFMachPort* CFMachPortRef;
typedef struct HALVORIN_CF_BRIDGED(id) __CFRunLoop* CFRunLoopRef;
typedef struct HALVORIN_CF_BRIDGED(id) __CFRunLoopSource* CFRunLoopSourceRef;
typedef CFStringRef CFRunLoopMode;

// Memory management.
extern const CFAllocatorRef kCFAllocatorDefault;
CFTypeRef CFRetain(CFTypeRef cf);
void CFRelease(CFTypeRef cf);
CFTypeRef CFAutorelease(CFTypeRef arg);

// Strings.
typedef UInt32 CFStringEncoding;
enum CFStringBuiltInEncodings : CFStringEncoding {
    kCFStringEncodingUTF8 = 0x08000100,
};
CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char* cStr, CFStringEncoding encoding);

// Booleans.
extern const CFBooleanRef kCFBooleanTrue;

// Run loops and mach ports.
extern const CFRunLoopMode kCFRunLoopCommonModes;
CFRunLoopRef CFRunLoopGetMain(void);
void CFRunLoopAddSource(CFRunLoopRef rl, CFRunLoopSourceRef source, CFRunLoopMode mode);
CFRunLoopSourceRef CFMachPortCreateRunLoopSource(CFAllocatorRef allocator, CFMachPortRef port, CFIndex order);
void CFMachPortInvalidate(CFMachPortRef port);

}  // extern "C"
