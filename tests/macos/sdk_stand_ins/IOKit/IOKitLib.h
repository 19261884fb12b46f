// Stand-in for <IOKit/IOKitLib.h>: the registry calls the platform layer
// makes. Written from Apple's public documentation; see ../README.md.
#pragma once

#include <stdint.h>

#include <CoreFoundation/CoreFoundation.h>

extern "C" {

typedef int kern_return_t;
typedef unsigned int natural_t;
typedef natural_t mach_port_t;
// The width of a Mach boolean differs between the two architectures.
#if defined(__x86_64__)
typedef unsigned int boolean_t;
#else
typedef int boolean_t;
#endif

typedef mach_port_t io_object_t;
typedef io_object_t io_registry_entry_t;
typedef io_object_t io_service_t;
typedef io_object_t io_iterator_t;
typedef char io_name_t[128];
typedef UInt32 IOOptionBits;

#define KERN_SUCCESS 0
// <mach/port.h>'s, which IOKitLib.h brings in.
#define MACH_PORT_NULL 0
#define IO_OBJECT_NULL ((io_object_t)0)

extern const mach_port_t kIOMainPortDefault;

// The matching dictionary is the caller's, and the lookup always consumes
// one reference to it.
CFMutableDictionaryRef IORegistryEntryIDMatching(uint64_t entryID) CF_RETURNS_RETAINED;
io_service_t IOServiceGetMatchingService(mach_port_t mainPort, CFDictionaryRef matching CF_RELEASES_ARGUMENT);
boolean_t IOObjectConformsTo(io_object_t object, const io_name_t className);
kern_return_t IORegistryEntryGetParentEntry(io_registry_entry_t entry, const io_name_t plane,
                                            io_registry_entry_t* parent);
kern_return_t IORegistryEntryCreateCFProperties(io_registry_entry_t entry, CFMutableDictionaryRef* properties,
                                                CFAllocatorRef allocator, IOOptionBits options);
kern_return_t IOObjectRelease(io_object_t object);
uint32_t IOObjectGetUserRetainCount(io_object_t object);

// A matching dictionary for the services of a class; the lookups consume it.
CFMutableDictionaryRef IOServiceMatching(const char* name) CF_RETURNS_RETAINED;
kern_return_t IOServiceGetMatchingServices(mach_port_t mainPort, CFDictionaryRef matching CF_RELEASES_ARGUMENT,
                                           io_iterator_t* existing);
io_object_t IOIteratorNext(io_iterator_t iterator);
kern_return_t IORegistryEntryGetChildIterator(io_registry_entry_t entry, const io_name_t plane,
                                              io_iterator_t* iterator);
kern_return_t IORegistryEntryGetRegistryEntryID(io_registry_entry_t entry, uint64_t* entryID);

}  // extern "C"
