// The I/O Kit registry, as the sender lookup walks it (entry-ID matching,
// class conformance, the parent walk in a plane and property copies) and as
// halvorin-report surveys it (every service of a class, an entry's
// children, its ID).
//
// Registry objects are counted references: every entry handed out is a new
// reference that the caller gives up with IOObjectRelease exactly once.
#pragma once

#include <cstdint>

#include "platform/core_foundation.h"

namespace mac {

using kern_return_t = int;
using mach_port_t = std::uint32_t;
using io_object_t = mach_port_t;
using io_registry_entry_t = io_object_t;
using io_service_t = io_object_t;
using io_iterator_t = io_object_t;
using IOOptionBits = std::uint32_t;
using boolean_t = int;

inline constexpr kern_return_t KERN_SUCCESS = 0;
inline constexpr mach_port_t kIOMainPortDefault = 0;
inline constexpr io_object_t IO_OBJECT_NULL = 0;

// A matching dictionary for the entry with that registry entry ID.
CFMutableDictionaryRef IORegistryEntryIDMatching(std::uint64_t entryID);
// The first matching entry as a new reference, or 0. Consumes `matching`.
io_service_t IOServiceGetMatchingService(mach_port_t mainPort, CFDictionaryRef matching);
// Non-zero when the entry is of that class or derives from it.
boolean_t IOObjectConformsTo(io_object_t object, const char* className);
// Sets *parent to the entry's parent in that plane as a new reference, or
// leaves it untouched when there is none.
kern_return_t IORegistryEntryGetParentEntry(io_registry_entry_t entry, const char* plane,
                                            io_registry_entry_t* parent);
// KERN_SUCCESS and a new dictionary of all the entry's properties, owned by
// the caller; anything else means no dictionary.
kern_return_t IORegistryEntryCreateCFProperties(io_registry_entry_t entry,
                                                CFMutableDictionaryRef* properties,
                                                CFAllocatorRef allocator, IOOptionBits options);
kern_return_t IOObjectRelease(io_object_t object);

// A matching dictionary for the services of that class or of a class derived
// from it.
CFMutableDictionaryRef IOServiceMatching(const char* className);
// KERN_SUCCESS and, in *existing, an iterator over the registered services
// that match, or IO_OBJECT_NULL when none does; consumes `matching`. The
// iterator is an object of its own, given up with IOObjectRelease.
kern_return_t IOServiceGetMatchingServices(mach_port_t mainPort, CFDictionaryRef matching,
                                           io_iterator_t* existing);
// The next object as a new reference, or 0 when none is left.
io_object_t IOIteratorNext(io_iterator_t iterator);
// KERN_SUCCESS and, in *iterator, an iterator over the entry's children in
// that plane.
kern_return_t IORegistryEntryGetChildIterator(io_registry_entry_t entry, const char* plane,
                                              io_iterator_t* iterator);
// The entry's ID, the one IORegistryEntryIDMatching finds it by and events
// carry as their sender.
kern_return_t IORegistryEntryGetRegistryEntryID(io_registry_entry_t entry, std::uint64_t* entryID);

}  // namespace mac
