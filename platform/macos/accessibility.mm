// The Accessibility trust functions over the real framework
// (ApplicationServices): a direct use of each call.
//
// AXIsProcessTrusted is also asked from the event tap's callback, on the
// system's timeout notification only, never on a mouse event.
#include "platform/accessibility.h"

// After the seam header, so that no framework macro reaches its names.
#import <ApplicationServices/ApplicationServices.h>

// The platform's constant itself: the trust check finds its option by this
// key.
const mac::NSStringRef mac::kAXTrustedCheckOptionPrompt =
    reinterpret_cast<mac::NSStringRef>(::kAXTrustedCheckOptionPrompt);

bool mac::AXIsProcessTrusted() {
    return ::AXIsProcessTrusted() != 0;
}

bool mac::AXIsProcessTrustedWithOptions(mac::CFDictionaryRef options) {
    return ::AXIsProcessTrustedWithOptions(reinterpret_cast<::CFDictionaryRef>(options)) != 0;
}
