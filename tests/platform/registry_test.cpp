// The I/O registry as the sender lookup walks it: an entry found by its ID,
// class conformance, the parent walk up to the root, a copy of the
// properties, and every reference given back. The entries are ones every Mac
// has: the platform expert device and the registry's root above it.
#include <gtest/gtest.h>

#include <cstdint>

#include "device/foundation_values.h"
#include "device/io_kit.h"
#include "tests/platform/contract_services.h"
#include "tests/platform/contract_test.h"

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

}  // namespace
}  // namespace contract
