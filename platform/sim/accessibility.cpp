// Accessibility's trust calls, thin over the trust model in appkit/.
#include "platform/accessibility.h"

#include "platform/sim/appkit/accessibility_trust.h"

namespace mac {

const NSStringRef kAXTrustedCheckOptionPrompt = constantString("AXTrustedCheckOptionPrompt");

bool AXIsProcessTrusted() { return sim::queryTrust(nullptr); }

bool AXIsProcessTrustedWithOptions(CFDictionaryRef options) { return sim::queryTrust(options); }

}  // namespace mac
