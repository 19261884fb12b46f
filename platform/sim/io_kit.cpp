// I/O Kit's calls, thin over the registry model in registry/.
#include "device/io_kit.h"

#include "platform/sim/registry/registry_calls.h"

namespace mac {

CFMutableDictionaryRef IORegistryEntryIDMatching(std::uint64_t entryID) { return sim::matchingEntryID(entryID); }

io_service_t IOServiceGetMatchingService(mach_port_t /*mainPort*/, CFDictionaryRef matching) {
    return sim::matchingService(matching);
}

boolean_t IOObjectConformsTo(io_object_t object, const char* className) {
    return sim::conformsTo(object, className);
}

kern_return_t IORegistryEntryGetParentEntry(io_registry_entry_t entry, const char* plane,
                                            io_registry_entry_t* parent) {
    return sim::parentEntry(entry, plane, parent);
}

kern_return_t IORegistryEntryCreateCFProperties(io_registry_entry_t entry, CFMutableDictionaryRef* properties,
                                                CFAllocatorRef /*allocator*/, IOOptionBits /*options*/) {
    return sim::copyProperties(entry, properties);
}

kern_return_t IOObjectRelease(io_object_t object) { return sim::releaseEntry(object); }

CFMutableDictionaryRef IOServiceMatching(const char* className) { return sim::matchingClass(className); }

kern_return_t IOServiceGetMatchingServices(mach_port_t /*mainPort*/, CFDictionaryRef matching,
                                           io_iterator_t* existing) {
    return sim::matchingServices(matching, existing);
}

io_object_t IOIteratorNext(io_iterator_t iterator) { return sim::iteratorNext(iterator); }

kern_return_t IORegistryEntryGetChildIterator(io_registry_entry_t entry, const char* plane,
                                              io_iterator_t* iterator) {
    return sim::childIterator(entry, plane, iterator);
}

kern_return_t IORegistryEntryGetRegistryEntryID(io_registry_entry_t entry, std::uint64_t* entryID) {
    return sim::registryEntryID(entry, entryID);
}

}  // namespace mac
