// What halvorin-report asks of the system about the Mac it runs on, beyond
// the registry: the system's version, the architecture it runs as, whether
// Halvorin.app is running, and a value of Halvorin's stored preferences.
//
// Names, meanings and ownership are the platform's (platform/core_foundation.h):
// the report reads these and changes nothing. Implemented by platform/sim/
// (the simulated Mac) and platform/macos/ (Foundation, AppKit and Core
// Foundation).
#pragma once

#include "platform/core_foundation.h"

namespace mac {

struct NSProcessInfoObject;
using NSProcessInfoRef = NSProcessInfoObject*;
struct NSRunningApplicationObject;
using NSRunningApplicationRef = NSRunningApplicationObject*;
struct NSArrayObject;
using NSArrayRef = const NSArrayObject*;
using NSInteger = long;

// The architectures a process can run as.
inline constexpr NSInteger NSBundleExecutableArchitectureX86_64 = 0x01000007;
inline constexpr NSInteger NSBundleExecutableArchitectureARM64 = 0x0100000c;

NSProcessInfoRef processInfo();
// The system's version for people to read, such as
// "Version 14.2.1 (Build 23C71)"; not meant to be parsed.
NSStringRef operatingSystemVersionString(NSProcessInfoRef info);

// This process, and the architecture it runs as.
NSRunningApplicationRef currentApplication();
NSInteger executableArchitecture(NSRunningApplicationRef application);

// The running applications with that bundle identifier (autoreleased).
NSArrayRef runningApplicationsWithBundleIdentifier(NSStringRef bundleIdentifier);
NSUInteger count(NSArrayRef array);

// The value stored under `key` in that application's preferences, as the
// application itself reads it, owned by the caller; null when none is.
CFTypeRef CFPreferencesCopyAppValue(CFStringRef key, CFStringRef applicationID);

}  // namespace mac
