#include "device/sender_device_lookup.h"

#include "device/io_kit.h"

namespace halvorin {

mac::CFDictionaryRef copySenderDeviceProperties(std::uint64_t senderID) {
    // The lookup consumes the matching dictionary.
    mac::io_registry_entry_t entry =
        mac::IOServiceGetMatchingService(mac::kIOMainPortDefault, mac::IORegistryEntryIDMatching(senderID));
    if (entry == mac::IO_OBJECT_NULL) {
        return nullptr;
    }

    for (int steps = 0; !mac::IOObjectConformsTo(entry, "IOHIDDevice"); ++steps) {
        if (steps == kSenderLookupMaxSteps) {
            mac::IOObjectRelease(entry);
            return nullptr;
        }
        mac::io_registry_entry_t parent = mac::IO_OBJECT_NULL;
        mac::IORegistryEntryGetParentEntry(entry, "IOService", &parent);
        mac::IOObjectRelease(entry);
        if (parent == mac::IO_OBJECT_NULL) {
            return nullptr;
        }
        entry = parent;
    }

    mac::CFMutableDictionaryRef properties = nullptr;
    const mac::kern_return_t result =
        mac::IORegistryEntryCreateCFProperties(entry, &properties, mac::kCFAllocatorDefault, 0);
    mac::IOObjectRelease(entry);
    if (result != mac::KERN_SUCCESS || properties == nullptr) {
        // A failing copy may still have handed something back.
        if (properties != nullptr) {
            mac::CFRelease(properties);
        }
        return nullptr;
    }
    return properties;
}

}  // namespace halvorin
