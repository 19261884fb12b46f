// The I/O registry over the real IOKit: a direct use of each call. Registry
// entries are plain 32-bit Mach port names on both sides, passed unchanged.
#include "device/io_kit.h"

namespace seam {
// The seam's numbers, taken before IOKit's macros of the same names arrive
// and would expand over them.
constexpr mac::kern_return_t kernSuccess = mac::KERN_SUCCESS;
constexpr mac::io_object_t ioObjectNull = mac::IO_OBJECT_NULL;
constexpr mac::mach_port_t mainPortDefault = mac::kIOMainPortDefault;
}  // namespace seam

// After the seam header: IOKit defines KERN_SUCCESS and IO_OBJECT_NULL as
// macros, which must not reach the seam's constants of those names.
#import <CoreFoundation/CoreFoundation.h>
#import <IOKit/IOKitLib.h>

#include <type_traits>

static_assert(seam::kernSuccess == KERN_SUCCESS);
static_assert(seam::ioObjectNull == IO_OBJECT_NULL);
// IOKit's kIOMainPortDefault is a variable of the framework, not a constant
// of the header; the header documents it as a synonym for the null port.
static_assert(seam::mainPortDefault == MACH_PORT_NULL);

static_assert(std::is_same_v<mac::io_registry_entry_t, ::io_registry_entry_t>,
              "registry entries pass between the seam and IOKit unchanged, also by pointer");
static_assert(std::is_same_v<mac::kern_return_t, ::kern_return_t>);
static_assert(std::is_same_v<mac::IOOptionBits, ::IOOptionBits>);
static_assert(std::is_same_v<mac::io_iterator_t, ::io_iterator_t>);
static_assert(std::is_same_v<std::uint64_t, ::uint64_t>);

// A new dictionary that the caller owns, though the name has neither Create
// nor Copy in it; the lookup that receives it consumes it. IOKit's own
// declaration says so with the attribute, and so does this definition, so
// that the analyzer reads the dictionary as handed on, not leaked here.
CF_RETURNS_RETAINED mac::CFMutableDictionaryRef mac::IORegistryEntryIDMatching(std::uint64_t entryID) {
    return reinterpret_cast<mac::CFMutableDictionaryRef>(::IORegistryEntryIDMatching(entryID));
}

mac::io_service_t mac::IOServiceGetMatchingService(mac::mach_port_t mainPort, mac::CFDictionaryRef matching) {
    // The seam's kIOMainPortDefault is the null port (held to it above),
    // which IOKit documents as "use the default main port".
    return ::IOServiceGetMatchingService(mainPort, reinterpret_cast<::CFDictionaryRef>(matching));
}

mac::boolean_t mac::IOObjectConformsTo(mac::io_object_t object, const char* className) {
    // A Mach boolean is unsigned on x86_64 and signed on arm64.
    return ::IOObjectConformsTo(object, className) != 0 ? 1 : 0;
}

mac::kern_return_t mac::IORegistryEntryGetParentEntry(mac::io_registry_entry_t entry, const char* plane,
                                                      mac::io_registry_entry_t* parent) {
    return ::IORegistryEntryGetParentEntry(entry, plane, parent);
}

mac::kern_return_t mac::IORegistryEntryCreateCFProperties(mac::io_registry_entry_t entry,
                                                          mac::CFMutableDictionaryRef* properties,
                                                          mac::CFAllocatorRef allocator, mac::IOOptionBits options) {
    // The dictionary written through `properties` is new and the caller's
    // (Create rule).
    return ::IORegistryEntryCreateCFProperties(entry, reinterpret_cast<::CFMutableDictionaryRef*>(properties),
                                               reinterpret_cast<::CFAllocatorRef>(allocator), options);
}

mac::kern_return_t mac::IOObjectRelease(mac::io_object_t object) {
    return ::IOObjectRelease(object);
}

// A new dictionary of the caller's, as IORegistryEntryIDMatching's is: the
// lookup that receives it consumes it.
CF_RETURNS_RETAINED mac::CFMutableDictionaryRef mac::IOServiceMatching(const char* className) {
    return reinterpret_cast<mac::CFMutableDictionaryRef>(::IOServiceMatching(className));
}

mac::kern_return_t mac::IOServiceGetMatchingServices(mac::mach_port_t mainPort, mac::CFDictionaryRef matching,
                                                     mac::io_iterator_t* existing) {
    return ::IOServiceGetMatchingServices(mainPort, reinterpret_cast<::CFDictionaryRef>(matching), existing);
}

mac::io_object_t mac::IOIteratorNext(mac::io_iterator_t iterator) {
    return ::IOIteratorNext(iterator);
}

mac::kern_return_t mac::IORegistryEntryGetChildIterator(mac::io_registry_entry_t entry, const char* plane,
                                                        mac::io_iterator_t* iterator) {
    return ::IORegistryEntryGetChildIterator(entry, plane, iterator);
}

mac::kern_return_t mac::IORegistryEntryGetRegistryEntryID(mac::io_registry_entry_t entry, std::uint64_t* entryID) {
    return ::IORegistryEntryGetRegistryEntryID(entry, entryID);
}
