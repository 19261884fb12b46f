// The Accessibility trust functions: whether the user has trusted this
// process, and the system's prompt that asks for it.
//
// Shared by the engine and the agent: the agent asks at launch and at every
// reconciliation, and the tap callback asks after the system has timed its
// tap out, before it turns the tap back on.
#pragma once

#include "platform/core_foundation.h"

namespace mac {

// The options key that asks for the prompt (its value is kCFBooleanTrue).
extern const NSStringRef kAXTrustedCheckOptionPrompt;

bool AXIsProcessTrusted();
// When untrusted and the options ask for it, the system asks the user.
bool AXIsProcessTrustedWithOptions(CFDictionaryRef options);

}  // namespace mac
