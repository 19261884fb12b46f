// The I/O registry as the sender lookup walks it: an entry found by its ID,
// class conformance, the parent walk up to the root, a copy of the
// properties, and every reference given back; and as halvorin-report
// surveys it: every service of a class, an entry's children, down from a HID
// device to the services that send its events. The entries are ones every
// Mac has: the platform expert device, the registry's root above it, and its
// HID devices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "device/foundation_values.h"
#include "device/io_kit.h"
#include "tests/platform/contract/contract_services.h"
#include "tests/platform/contract/contract_test.h"

namespace contract {
namespace {

using RegistryTest = ContractTest;

constexpr const char* kServicePlane = "IOService";

// The service with that ID as a new reference, or 0.
mac::io_service_t serviceWithID(std::uint64_t id) {
    return mac::IOServiceGetMatchingService(mac::kIOMainPortDefault, mac::IORegistryEntryIDMatching(id));
}

mac::io_service_t platformExpert() {
    const std::uint64_t id = platformExpertDeviceEntryID();
    EXPECT_NE(id, 0u) << "no platform expert device";
    return id == 0 ? mac::IO_OBJECT_NULL : serviceWithID(id);
}

TEST_F(RegistryTest, AnEntryIsFoundByItsIDAndKnowsItsClasses) {
    const mac::io_service_t expert = platformExpert();
    ASSERT_NE(expert, mac::IO_OBJECT_NULL);
    EXPECT_EQ(registryEntryID(expert), platformExpertDeviceEntryID());

    struct Case {
        const char* className;
        bool conforms;
    };
    const Case cases[] = {
        {"IOPlatformExpertDevice", true},
        {"IOService", true},  // a class it derives from
        {"IORegistryEntry", true},
        {"IOHIDDevice", false},
        {"IOHIDEventService", false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.className);
        EXPECT_EQ(mac::IOObjectConformsTo(expert, row.className) != 0, row.conforms);
    }
    EXPECT_EQ(mac::IOObjectRelease(expert), mac::KERN_SUCCESS);
}

TEST_F(RegistryTest, AnIDThatNamesNoEntryFindsNothing) {
    EXPECT_EQ(serviceWithID(0xFFFFFFFFFFFFFF00u), mac::IO_OBJECT_NULL);
}

TEST_F(RegistryTest, TheParentWalkEndsAtTheRoot) {
    const mac::io_service_t expert = platformExpert();
    ASSERT_NE(expert, mac::IO_OBJECT_NULL);

    mac::io_registry_entry_t root = mac::IO_OBJECT_NULL;
    EXPECT_EQ(mac::IORegistryEntryGetParentEntry(expert, kServicePlane, &root), mac::KERN_SUCCESS);
    ASSERT_NE(root, mac::IO_OBJECT_NULL);
    EXPECT_NE(registryEntryID(root), 0u);
    {
        SCOPED_TRACE(onlyAMacCanSettle("that the platform expert device's parent in the service plane is the "
                                       "registry's root, a plain IORegistryEntry, is not documented"));
        EXPECT_NE(mac::IOObjectConformsTo(root, "IORegistryEntry"), 0);
        EXPECT_EQ(mac::IOObjectConformsTo(root, "IOService"), 0);
    }

    // The root has no parent: the call fails and the out-parameter, set to 0
    // first as the sender lookup does, stays 0.
    mac::io_registry_entry_t above = mac::IO_OBJECT_NULL;
    EXPECT_NE(mac::IORegistryEntryGetParentEntry(root, kServicePlane, &above), mac::KERN_SUCCESS);
    EXPECT_EQ(above, mac::IO_OBJECT_NULL);

    // A lookup by matching finds registered services only, and the root is
    // none.
    const std::uint64_t rootID = registryEntryID(root);
    EXPECT_EQ(serviceWithID(rootID), mac::IO_OBJECT_NULL);

    EXPECT_EQ(mac::IOObjectRelease(root), mac::KERN_SUCCESS);
    EXPECT_EQ(mac::IOObjectRelease(expert), mac::KERN_SUCCESS);
}

TEST_F(RegistryTest, APropertyCopyIsTheCallersOwnDictionary) {
    const mac::io_service_t expert = platformExpert();
    ASSERT_NE(expert, mac::IO_OBJECT_NULL);
    mac::CFMutableDictionaryRef properties = nullptr;
    ASSERT_EQ(mac::IORegistryEntryCreateCFProperties(expert, &properties, mac::kCFAllocatorDefault, 0),
              mac::KERN_SUCCESS);
    ASSERT_NE(properties, nullptr);
    EXPECT_EQ(mac::IOObjectRelease(expert), mac::KERN_SUCCESS);
    // Created: one reference, the caller's, which outlives the entry's.
    EXPECT_EQ(CFGetRetainCount(properties), 1);

    // IOKitKeys.h: the platform's UUID is a string, 36 characters long.
    const mac::NSObjectRef uuid = mac::objectForKey(properties, mac::constantString("IOPlatformUUID"));
    EXPECT_TRUE(mac::isKindOfNSString(uuid));
    EXPECT_EQ(mac::length(static_cast<mac::NSStringRef>(uuid)), 36u);
    {
        SCOPED_TRACE(onlyAMacCanSettle("that the platform expert device's model is bytes is not documented"));
        const mac::NSObjectRef model = mac::objectForKey(properties, mac::constantString("model"));
        EXPECT_NE(model, nullptr);
        EXPECT_FALSE(mac::isKindOfNSString(model));
        EXPECT_FALSE(mac::isKindOfNSNumber(model));
    }
    EXPECT_EQ(mac::objectForKey(properties, mac::constantString("NoSuchProperty")), nullptr);
    mac::CFRelease(properties);
}

TEST_F(RegistryTest, EveryReferenceIsGivenBack) {
    SCOPED_TRACE(onlyAMacCanSettle("that a second lookup of an entry is one more reference of the same handle, "
                                   "as a Mach port's user references count, is not documented"));
    const mac::io_service_t expert = platformExpert();
    ASSERT_NE(expert, mac::IO_OBJECT_NULL);
    // Relative counts: the process (or a framework in it) may hold the entry
    // already.
    const std::uint32_t held = IOObjectGetUserRetainCount(expert);
    ASSERT_GE(held, 1u);

    const mac::io_service_t again = platformExpert();
    EXPECT_EQ(again, expert);
    EXPECT_EQ(IOObjectGetUserRetainCount(expert), held + 1);

    mac::io_registry_entry_t root = mac::IO_OBJECT_NULL;
    ASSERT_EQ(mac::IORegistryEntryGetParentEntry(again, kServicePlane, &root), mac::KERN_SUCCESS);
    EXPECT_EQ(mac::IOObjectRelease(root), mac::KERN_SUCCESS);
    EXPECT_EQ(mac::IOObjectRelease(again), mac::KERN_SUCCESS);
    EXPECT_EQ(IOObjectGetUserRetainCount(expert), held);
    EXPECT_EQ(mac::IOObjectRelease(expert), mac::KERN_SUCCESS);
}

// What an iterator hands out, as IDs, every reference given back; an
// iterator of 0 (a search that found nothing) hands out nothing.
std::vector<std::uint64_t> drain(mac::io_iterator_t iterator) {
    std::vector<std::uint64_t> ids;
    if (iterator == mac::IO_OBJECT_NULL) {
        return ids;
    }
    while (const mac::io_object_t object = mac::IOIteratorNext(iterator)) {
        std::uint64_t id = 0;
        EXPECT_EQ(mac::IORegistryEntryGetRegistryEntryID(object, &id), mac::KERN_SUCCESS);
        ids.push_back(id);
        EXPECT_EQ(mac::IOObjectRelease(object), mac::KERN_SUCCESS);
    }
    // Exhausted, it stays so.
    EXPECT_EQ(mac::IOIteratorNext(iterator), mac::IO_OBJECT_NULL);
    EXPECT_EQ(mac::IOObjectRelease(iterator), mac::KERN_SUCCESS);
    return ids;
}

std::vector<std::uint64_t> servicesOfClass(const char* className) {
    mac::io_iterator_t services = mac::IO_OBJECT_NULL;
    EXPECT_EQ(mac::IOServiceGetMatchingServices(mac::kIOMainPortDefault, mac::IOServiceMatching(className), &services),
              mac::KERN_SUCCESS);
    std::vector<std::uint64_t> ids = drain(services);
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::vector<std::uint64_t> childrenOf(mac::io_registry_entry_t entry) {
    mac::io_iterator_t children = mac::IO_OBJECT_NULL;
    EXPECT_EQ(mac::IORegistryEntryGetChildIterator(entry, kServicePlane, &children), mac::KERN_SUCCESS);
    return drain(children);
}

TEST_F(RegistryTest, AnEntrysIDIsTheOneItIsFoundBy) {
    const mac::io_service_t expert = platformExpert();
    ASSERT_NE(expert, mac::IO_OBJECT_NULL);
    std::uint64_t id = 0;
    EXPECT_EQ(mac::IORegistryEntryGetRegistryEntryID(expert, &id), mac::KERN_SUCCESS);
    EXPECT_EQ(id, platformExpertDeviceEntryID());
    EXPECT_EQ(mac::IOObjectRelease(expert), mac::KERN_SUCCESS);
}

TEST_F(RegistryTest, EveryServiceOfAClassIsFound) {
    const mac::io_service_t expert = platformExpert();
    ASSERT_NE(expert, mac::IO_OBJECT_NULL);
    const std::uint32_t held = IOObjectGetUserRetainCount(expert);

    const std::vector<std::uint64_t> experts = servicesOfClass("IOPlatformExpertDevice");
    EXPECT_NE(std::find(experts.begin(), experts.end(), platformExpertDeviceEntryID()), experts.end());

    // A class matches the services of the classes derived from it too, and
    // nothing else.
    const std::vector<std::uint64_t> hidDevices = servicesOfClass("IOHIDDevice");
    EXPECT_EQ(hidDevices, serviceEntryIDsOfClass("IOHIDDevice"));
    for (std::uint64_t id : hidDevices) {
        const mac::io_service_t device = serviceWithID(id);
        ASSERT_NE(device, mac::IO_OBJECT_NULL) << id;
        EXPECT_NE(mac::IOObjectConformsTo(device, "IOHIDDevice"), 0) << id;
        EXPECT_EQ(mac::IOObjectRelease(device), mac::KERN_SUCCESS);
    }

    // A search that finds nothing succeeds, with no iterator or an empty one.
    EXPECT_TRUE(servicesOfClass("HalvorinNoSuchClass").empty());

    EXPECT_EQ(IOObjectGetUserRetainCount(expert), held);
    EXPECT_EQ(mac::IOObjectRelease(expert), mac::KERN_SUCCESS);
}

TEST_F(RegistryTest, TheRootsChildrenHoldThePlatformExpertAndALeafHasNone) {
    const mac::io_service_t expert = platformExpert();
    ASSERT_NE(expert, mac::IO_OBJECT_NULL);
    mac::io_registry_entry_t root = mac::IO_OBJECT_NULL;
    ASSERT_EQ(mac::IORegistryEntryGetParentEntry(expert, kServicePlane, &root), mac::KERN_SUCCESS);
    const std::vector<std::uint64_t> children = childrenOf(root);
    EXPECT_NE(std::find(children.begin(), children.end(), platformExpertDeviceEntryID()), children.end());
    EXPECT_EQ(mac::IOObjectRelease(root), mac::KERN_SUCCESS);

    // Down the first child each time, to an entry that has none: its
    // iterator hands out nothing.
    mac::io_registry_entry_t entry = expert;
    for (int level = 0; level < 64; ++level) {
        mac::io_iterator_t below = mac::IO_OBJECT_NULL;
        ASSERT_EQ(mac::IORegistryEntryGetChildIterator(entry, kServicePlane, &below), mac::KERN_SUCCESS);
        const mac::io_object_t first = below == mac::IO_OBJECT_NULL ? mac::IO_OBJECT_NULL : mac::IOIteratorNext(below);
        if (below != mac::IO_OBJECT_NULL) {
            EXPECT_EQ(mac::IOObjectRelease(below), mac::KERN_SUCCESS);
        }
        if (first == mac::IO_OBJECT_NULL) {
            break;
        }
        // The child's parent is the entry it was found below.
        mac::io_registry_entry_t parent = mac::IO_OBJECT_NULL;
        EXPECT_EQ(mac::IORegistryEntryGetParentEntry(first, kServicePlane, &parent), mac::KERN_SUCCESS);
        EXPECT_EQ(registryEntryID(parent), registryEntryID(entry));
        if (parent != mac::IO_OBJECT_NULL) {
            EXPECT_EQ(mac::IOObjectRelease(parent), mac::KERN_SUCCESS);
        }
        EXPECT_EQ(mac::IOObjectRelease(entry), mac::KERN_SUCCESS);
        entry = first;
    }
    EXPECT_TRUE(childrenOf(entry).empty());
    EXPECT_EQ(mac::IOObjectRelease(entry), mac::KERN_SUCCESS);
}

TEST_F(RegistryTest, TheServicesThatSendAHidDevicesEventsClimbBackToIt) {
    SCOPED_TRACE(onlyAMacCanSettle("that a HID device's event services lie below it in the service plane and "
                                   "climb back to it by their first parent, as the sender lookup and "
                                   "halvorin-report assume, is not documented"));
    constexpr int kDeepest = 12;
    std::size_t senders = 0;
    for (std::uint64_t id : serviceEntryIDsOfClass("IOHIDDevice")) {
        SCOPED_TRACE(id);
        // Breadth first, not into another HID device, whose events are its own.
        std::vector<std::uint64_t> level = {id};
        for (int depth = 0; depth <= kDeepest && !level.empty(); ++depth) {
            std::vector<std::uint64_t> next;
            for (std::uint64_t entryID : level) {
                const mac::io_service_t entry = serviceWithID(entryID);
                if (entry == mac::IO_OBJECT_NULL) {
                    continue;  // not a service, or gone since
                }
                if (depth > 0 && mac::IOObjectConformsTo(entry, "IOHIDDevice") != 0) {
                    EXPECT_EQ(mac::IOObjectRelease(entry), mac::KERN_SUCCESS);
                    continue;
                }
                if (depth > 0 && mac::IOObjectConformsTo(entry, "IOHIDEventService") != 0) {
                    ++senders;
                    // Up as many steps as it lies below: the HID device.
                    mac::io_registry_entry_t up = entry;
                    for (int step = 0; step < depth && up != mac::IO_OBJECT_NULL; ++step) {
                        mac::io_registry_entry_t parent = mac::IO_OBJECT_NULL;
                        mac::IORegistryEntryGetParentEntry(up, kServicePlane, &parent);
                        if (up != entry) {
                            EXPECT_EQ(mac::IOObjectRelease(up), mac::KERN_SUCCESS);
                        }
                        up = parent;
                    }
                    EXPECT_EQ(registryEntryID(up), id) << "the event service " << entryID << ", " << depth
                                                       << " levels below";
                    if (up != mac::IO_OBJECT_NULL && up != entry) {
                        EXPECT_EQ(mac::IOObjectRelease(up), mac::KERN_SUCCESS);
                    }
                }
                const std::vector<std::uint64_t> children = childrenOf(entry);
                next.insert(next.end(), children.begin(), children.end());
                EXPECT_EQ(mac::IOObjectRelease(entry), mac::KERN_SUCCESS);
            }
            level = std::move(next);
        }
    }
    RecordProperty("event_services_found", static_cast<int>(senders));
}

}  // namespace
}  // namespace contract
