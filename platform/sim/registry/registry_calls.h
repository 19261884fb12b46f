#pragma once

#include <cstdint>

#include "device/io_kit.h"

// The registry model's side of each I/O Kit call, with the call's own
// arguments and results; each counts as one registry call. Only the unused
// ones (the main port, the allocator, the options) are left out.
namespace sim {

// The lookup on the event path: one entry by its registry ID, its classes,
// its parent, a copy of its properties, and the release of a reference.
mac::CFMutableDictionaryRef matchingEntryID(std::uint64_t entryID);
mac::io_service_t matchingService(mac::CFDictionaryRef matching);
mac::boolean_t conformsTo(mac::io_object_t object, const char* className);
mac::kern_return_t parentEntry(mac::io_registry_entry_t entry, const char* plane,
                               mac::io_registry_entry_t* parent);
mac::kern_return_t copyProperties(mac::io_registry_entry_t entry, mac::CFMutableDictionaryRef* properties);
mac::kern_return_t releaseEntry(mac::io_object_t object);

// The survey: every service of a class, an entry's children, an entry's ID.
mac::CFMutableDictionaryRef matchingClass(const char* className);
mac::kern_return_t matchingServices(mac::CFDictionaryRef matching, mac::io_iterator_t* existing);
mac::io_object_t iteratorNext(mac::io_iterator_t iterator);
mac::kern_return_t childIterator(mac::io_registry_entry_t entry, const char* plane,
                                 mac::io_iterator_t* iterator);
mac::kern_return_t registryEntryID(mac::io_registry_entry_t entry, std::uint64_t* entryID);

}  // namespace sim
