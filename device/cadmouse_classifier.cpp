#include "device/cadmouse_classifier.h"

#include "device/cadmouse_rules.h"
#include "device/sender_device_lookup.h"

namespace halvorin {

bool isCadMouseSender(std::uint64_t senderID) {
    if (senderID == 0) {
        return false;
    }
    // The rules' temporary strings go before the answer does.
    mac::AutoreleasePool pool;
    mac::CFDictionaryRef properties = copySenderDeviceProperties(senderID);
    if (properties == nullptr) {
        return false;
    }
    const bool isCadMouse = matchesCadMouseProperties(properties);
    mac::CFRelease(properties);
    return isCadMouse;
}

}  // namespace halvorin
