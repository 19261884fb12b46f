// The registry side of the classifier: from a sender ID to the property
// dictionary of its HID device. The only code that calls the I/O Kit.
#pragma once

#include <cstdint>

#include "platform/core_foundation.h"

namespace halvorin {

// The sender's own entry and its nearest 11 ancestors are tested: a HID
// device further up belongs to something else.
inline constexpr int kSenderLookupMaxSteps = 11;

// The properties of the IOHIDDevice at or above the sender's own registry
// entry (at most 11 parent steps up the IOService plane), or null. The caller
// owns the dictionary. Every registry entry obtained on the way has been
// released on return. `senderID` must not be 0.
mac::CFDictionaryRef copySenderDeviceProperties(std::uint64_t senderID);

}  // namespace halvorin
