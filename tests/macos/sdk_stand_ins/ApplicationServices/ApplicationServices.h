// Stand-in for <ApplicationServices/ApplicationServices.h>: Quartz and the
// Accessibility trust functions. Written from Apple's public documentation;
// see ../README.md.
#pragma once

#include <CoreFoundation/CoreFoundation.h>
#include <CoreGraphics/CoreGraphics.h>

extern "C" {

extern CFStringRef kAXTrustedCheckOptionPrompt;
Boolean AXIsProcessTrusted(void);
Boolean AXIsProcessTrustedWithOptions(CFDictionaryRef options);

}  // extern "C"
