// The simulated registry itself: what the classifier's tests rely on it to
// report faithfully.
#include "platform/sim/control/io_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "device/io_kit.h"
#include "platform/sim/control/faults.h"
#include "tests/support/machine_fixture.h"

namespace halvorin::testing {
namespace {

class IoRegistryTest : public MachineTest {
protected:
    static mac::io_service_t lookUp(std::uint64_t id) {
        return mac::IOServiceGetMatchingService(mac::kIOMainPortDefault, mac::IORegistryEntryIDMatching(id));
    }
    static std::uint64_t plug(sim::DeviceSetup setup = {}) {
        std::string error;
        const std::uint64_t sender = sim::plugDevice(setup, &error);
        EXPECT_NE(sender, 0u) << error;
        return sender;
    }
};

TEST_F(IoRegistryTest, ChainClassesFromSenderToRoot) {
    sim::DeviceSetup setup;
    setup.depth = 3;
    const std::uint64_t sender = plug(setup);
    const std::vector<std::uint64_t> chain = sim::deviceChain(sender);
    ASSERT_EQ(chain.size(), 5u);  // sender, 2 between, HID device, root
    EXPECT_EQ(chain.front(), sender);
    EXPECT_EQ(std::set<std::uint64_t>(chain.begin(), chain.end()).size(), chain.size());

    // Walk it as the classifier does, and check each entry's classes.
    mac::io_registry_entry_t entry = lookUp(sender);
    std::vector<bool> hidDevice;
    while (entry != mac::IO_OBJECT_NULL) {
        EXPECT_TRUE(mac::IOObjectConformsTo(entry, "IOService"));
        hidDevice.push_back(mac::IOObjectConformsTo(entry, "IOHIDDevice") != 0);
        mac::io_registry_entry_t parent = mac::IO_OBJECT_NULL;
        mac::IORegistryEntryGetParentEntry(entry, "IOService", &parent);
        mac::IOObjectRelease(entry);
        entry = parent;
    }
    EXPECT_EQ(hidDevice, (std::vector<bool>{false, false, false, true, false}));
    expectNothingHeld();
}

TEST_F(IoRegistryTest, ChainWithoutHidDeviceHasNone) {
    sim::DeviceSetup setup;
    setup.depth = sim::DeviceSetup::kNoHidDevice;
    const std::uint64_t sender = plug(setup);
    for (std::uint64_t id : sim::deviceChain(sender)) {
        const mac::io_service_t entry = lookUp(id);
        ASSERT_NE(entry, mac::IO_OBJECT_NULL);
        EXPECT_FALSE(mac::IOObjectConformsTo(entry, "IOHIDDevice"));
        mac::IOObjectRelease(entry);
    }
    expectNothingHeld();
}

TEST_F(IoRegistryTest, UnknownPlaneHasNoParent) {
    const mac::io_service_t entry = lookUp(plug());
    mac::io_registry_entry_t parent = 77;
    EXPECT_NE(mac::IORegistryEntryGetParentEntry(entry, "IODeviceTree", &parent), mac::KERN_SUCCESS);
    EXPECT_EQ(parent, 77u);
    mac::IOObjectRelease(entry);
    expectNothingHeld();
}

TEST_F(IoRegistryTest, LookupConsumesTheMatchingDictionary) {
    const std::uint64_t sender = plug();
    mac::CFMutableDictionaryRef matching = mac::IORegistryEntryIDMatching(sender);
    EXPECT_EQ(sim::Ledger::instance().outstanding(sim::Kind::dictionary), 1u);
    const mac::io_service_t entry = mac::IOServiceGetMatchingService(mac::kIOMainPortDefault, matching);
    EXPECT_NE(entry, mac::IO_OBJECT_NULL);
    EXPECT_EQ(sim::Ledger::instance().outstanding(sim::Kind::dictionary), 0u);
    EXPECT_EQ(sim::outstandingReferences(), 1u);
    mac::IOObjectRelease(entry);

    // Consumed when nothing matches, too.
    EXPECT_EQ(lookUp(sender + 1), mac::IO_OBJECT_NULL);
    expectNothingHeld();
}

TEST_F(IoRegistryTest, EachCopyIsANewDictionaryOfTheCaller) {
    sim::DeviceSetup setup;
    setup.depth = 0;
    setup.properties = {{"Product", "CadMouse"}, {"PrimaryUsage", 2}};
    const mac::io_service_t entry = lookUp(plug(setup));
    mac::CFMutableDictionaryRef first = nullptr;
    mac::CFMutableDictionaryRef second = nullptr;
    ASSERT_EQ(mac::IORegistryEntryCreateCFProperties(entry, &first, mac::kCFAllocatorDefault, 0), mac::KERN_SUCCESS);
    ASSERT_EQ(mac::IORegistryEntryCreateCFProperties(entry, &second, mac::kCFAllocatorDefault, 0),
              mac::KERN_SUCCESS);
    EXPECT_NE(first, second);
    EXPECT_EQ(sim::dictionaryFrom(first)->size(), 2u);
    EXPECT_EQ(sim::dictionaryFrom(first)->retainCount(), 1);
    mac::CFRelease(first);
    mac::CFRelease(second);

    sim::setFault(sim::Fault::propertyCopy, true);
    mac::CFMutableDictionaryRef failed = nullptr;
    EXPECT_NE(mac::IORegistryEntryCreateCFProperties(entry, &failed, mac::kCFAllocatorDefault, 0), mac::KERN_SUCCESS);
    EXPECT_EQ(failed, nullptr);
    mac::IOObjectRelease(entry);
    EXPECT_EQ(sim::propertyCopies(), 3u);
    expectNothingHeld();
}

TEST_F(IoRegistryTest, HeldReferenceOutlivesTheUnplug) {
    const std::uint64_t sender = plug();
    const mac::io_service_t entry = lookUp(sender);
    ASSERT_TRUE(sim::unplugDevice(sender));
    EXPECT_FALSE(sim::unplugDevice(sender));

    // Still a valid object, but out of the registry.
    EXPECT_TRUE(mac::IOObjectConformsTo(entry, "IOHIDEventService"));
    mac::io_registry_entry_t parent = mac::IO_OBJECT_NULL;
    mac::IORegistryEntryGetParentEntry(entry, "IOService", &parent);
    EXPECT_EQ(parent, mac::IO_OBJECT_NULL);
    EXPECT_EQ(lookUp(sender), mac::IO_OBJECT_NULL);
    EXPECT_EQ(mac::IOObjectRelease(entry), mac::KERN_SUCCESS);
    expectNothingHeld();
}

// Copies share the registry's immutable values; nothing about that may be
// visible: not a change to one copy, not the device going, not the order in
// which the machine and the process are torn down, and not what the process
// does wrong with a value (keep it, or release one it only borrowed).
class PropertyCopyTest : public IoRegistryTest {
protected:
    static mac::CFMutableDictionaryRef copyOf(mac::io_service_t entry) {
        mac::CFMutableDictionaryRef properties = nullptr;
        EXPECT_EQ(mac::IORegistryEntryCreateCFProperties(entry, &properties, mac::kCFAllocatorDefault, 0),
                  mac::KERN_SUCCESS);
        return properties;
    }
    static std::string stringUnder(mac::CFDictionaryRef dictionary, const char* key) {
        const mac::NSObjectRef value = mac::objectForKey(dictionary, mac::constantString(key));
        return mac::isKindOfNSString(value) ? sim::utf8Of(static_cast<mac::NSStringRef>(value)) : "(none)";
    }
    // A HID device with many keys, one of them given twice.
    static sim::DeviceSetup manyKeys() {
        sim::DeviceSetup setup;
        setup.depth = 0;
        for (int i = 0; i < 40; ++i) {
            setup.properties.push_back({"Key" + std::to_string(i), "value " + std::to_string(i)});
        }
        setup.properties.push_back({"Key7", "later"});
        setup.properties.push_back({"PrimaryUsage", 2});
        return setup;
    }
};

TEST_F(PropertyCopyTest, EveryKeyIsFoundAndAChangedCopyStaysItsOwn) {
    const mac::io_service_t entry = lookUp(plug(manyKeys()));
    mac::CFMutableDictionaryRef first = copyOf(entry);
    mac::CFMutableDictionaryRef second = copyOf(entry);
    EXPECT_EQ(sim::dictionaryFrom(first)->size(), 41u);
    for (int i = 0; i < 40; ++i) {
        const std::string key = "Key" + std::to_string(i);
        EXPECT_EQ(stringUnder(first, key.c_str()), i == 7 ? "later" : "value " + std::to_string(i)) << key;
    }
    EXPECT_EQ(stringUnder(first, "Key40"), "(none)");
    EXPECT_EQ(stringUnder(first, "key1"), "(none)");
    EXPECT_EQ(stringUnder(first, ""), "(none)");

    // The caller's own dictionary: changing it changes no other copy.
    sim::String* changed = sim::newString("changed");
    sim::dictionaryFrom(first)->set("Key3", changed);
    sim::dictionaryFrom(first)->set("Added", changed);
    changed->release();
    EXPECT_EQ(stringUnder(first, "Key3"), "changed");
    EXPECT_EQ(stringUnder(first, "Key4"), "value 4");
    EXPECT_EQ(stringUnder(first, "Added"), "changed");
    EXPECT_EQ(sim::dictionaryFrom(first)->size(), 42u);
    EXPECT_EQ(stringUnder(second, "Key3"), "value 3");
    EXPECT_EQ(stringUnder(second, "Added"), "(none)");
    mac::CFMutableDictionaryRef third = copyOf(entry);
    EXPECT_EQ(stringUnder(third, "Key3"), "value 3");
    EXPECT_EQ(sim::dictionaryFrom(third)->size(), 41u);

    for (mac::CFMutableDictionaryRef copy : {first, second, third}) {
        mac::CFRelease(copy);
    }
    mac::IOObjectRelease(entry);
    expectNothingHeld();
}

TEST_F(PropertyCopyTest, AValueKeptOrReleasedOnceTooOftenIsCountedLikeAnyOther) {
    struct Row {
        const char* name;
        int retains;
        int releases;
        std::size_t outstanding;  // strings, once the copy is gone
        std::size_t overReleased;
    };
    const Row rows[] = {
        {"borrowed and left alone", 0, 0, 0, 0},
        {"retained and released", 1, 1, 0, 0},
        {"retained and kept", 1, 0, 1, 0},
        {"released though borrowed", 0, 1, 0, 1},
    };
    sim::DeviceSetup setup;
    setup.depth = 0;
    setup.properties = {{"Product", "CadMouse"}, {"PrimaryUsage", 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        sim::bootMachine();
        const std::uint64_t sender = plug(setup);
        const mac::io_service_t entry = lookUp(sender);
        mac::CFMutableDictionaryRef copy = copyOf(entry);
        mac::IOObjectRelease(entry);
        const mac::NSObjectRef product = mac::objectForKey(copy, mac::constantString("Product"));
        ASSERT_NE(product, nullptr);
        for (int i = 0; i < row.retains; ++i) {
            mac::CFRetain(product);
        }
        for (int i = 0; i < row.releases; ++i) {
            mac::CFRelease(product);
        }
        mac::CFRelease(copy);
        const sim::Ledger& ledger = sim::Ledger::instance();
        EXPECT_EQ(ledger.outstanding(sim::Kind::string), row.outstanding) << ledger.describe();
        EXPECT_EQ(ledger.outstanding(), row.outstanding) << ledger.describe();
        EXPECT_EQ(ledger.overReleased(), row.overReleased);
        // Whatever the process did, the registry's value is whole for the
        // next copy.
        const mac::io_service_t again = lookUp(sender);
        mac::CFMutableDictionaryRef next = copyOf(again);
        mac::IOObjectRelease(again);
        EXPECT_EQ(stringUnder(next, "Product"), "CadMouse");
        mac::CFRelease(next);
        // The process's end takes a kept reference with it.
        sim::endProcess();
        EXPECT_EQ(ledger.outstanding(), 0u) << ledger.describe();
    }
}

TEST_F(PropertyCopyTest, CopyOutlivesTheDeviceAndTheRegistry) {
    const std::uint64_t sender = plug(manyKeys());
    const mac::io_service_t entry = lookUp(sender);
    mac::CFMutableDictionaryRef copy = copyOf(entry);
    mac::IOObjectRelease(entry);
    ASSERT_TRUE(sim::unplugDevice(sender));
    sim::resetRegistry();
    // Still readable (the sanitizer build would catch a freed value).
    EXPECT_EQ(stringUnder(copy, "Key39"), "value 39");
    mac::CFRelease(copy);
    expectNothingHeld();
}

TEST_F(PropertyCopyTest, CopiesLeftAtTheEndOfTheProcessAreReclaimedInEitherOrder) {
    for (bool registryFirst : {true, false}) {
        const mac::io_service_t entry = lookUp(plug(manyKeys()));
        copyOf(entry);
        copyOf(entry);  // both left unreleased, as a crashing process would
        if (registryFirst) {
            sim::resetRegistry();
            sim::Ledger::instance().reclaimAll();
        } else {
            sim::Ledger::instance().reclaimAll();
            sim::resetRegistry();
        }
        EXPECT_EQ(sim::Ledger::instance().outstanding(), 0u) << sim::Ledger::instance().describe();
    }
}

TEST_F(IoRegistryTest, FaultsAreCounted) {
    const mac::io_service_t entry = lookUp(plug());
    mac::IOObjectRelease(entry);
    EXPECT_EQ(sim::overReleases(), 0u);
    mac::IOObjectRelease(entry);
    EXPECT_EQ(sim::overReleases(), 1u);
    EXPECT_FALSE(mac::IOObjectConformsTo(entry, "IOService"));
    EXPECT_EQ(sim::staleHandleUses(), 1u);
    mac::IOObjectRelease(12345);
    EXPECT_EQ(sim::overReleases(), 2u);
    // Releasing the null object is not a fault.
    mac::IOObjectRelease(mac::IO_OBJECT_NULL);
    EXPECT_EQ(sim::overReleases(), 2u);
}

TEST_F(IoRegistryTest, ReferencesCountPerEntry) {
    const std::uint64_t sender = plug();
    const mac::io_service_t first = lookUp(sender);
    const mac::io_service_t second = lookUp(sender);
    EXPECT_EQ(first, second);  // one name per entry, as mach port names are
    EXPECT_EQ(sim::outstandingReferences(), 2u);
    mac::IOObjectRelease(first);
    EXPECT_TRUE(mac::IOObjectConformsTo(second, "IOService"));
    mac::IOObjectRelease(second);
    expectNothingHeld();
}

TEST_F(IoRegistryTest, NewProcessHoldsNoReferences) {
    const std::uint64_t kept = plug();
    const std::uint64_t leaving = plug();
    lookUp(kept);
    lookUp(kept);
    const mac::io_service_t detached = lookUp(leaving);
    sim::unplugDevice(leaving);
    sim::forgetProcessReferences();
    EXPECT_EQ(sim::outstandingReferences(), 0u);

    // The plugged-in device stays; the ended process's rights do not.
    const mac::io_service_t again = lookUp(kept);
    EXPECT_NE(again, mac::IO_OBJECT_NULL);
    mac::IOObjectRelease(again);
    EXPECT_EQ(lookUp(leaving), mac::IO_OBJECT_NULL);
    mac::IOObjectRelease(detached);
    EXPECT_EQ(sim::overReleases(), 1u);
}

TEST_F(IoRegistryTest, SenderIdsAreUniqueAndChecked) {
    const std::uint64_t first = plug();
    sim::DeviceSetup taken;
    taken.sender = first + 1;
    EXPECT_EQ(plug(taken), first + 1);
    const std::uint64_t third = plug();
    EXPECT_NE(third, first);
    EXPECT_NE(third, first + 1);

    // A sender ID in the registry cannot be plugged in twice.
    std::string error;
    sim::DeviceSetup twice;
    twice.sender = first;
    EXPECT_EQ(sim::plugDevice(twice, &error), 0u);
    EXPECT_NE(error.find(std::to_string(first)), std::string::npos) << error;
    // Nor can the ID of another entry of the registry.
    twice.sender = sim::deviceChain(third).back();
    EXPECT_EQ(sim::plugDevice(twice, &error), 0u);

    // Once unplugged it can, but a fresh ID never repeats one of the run.
    ASSERT_TRUE(sim::unplugDevice(first));
    const std::uint64_t fourth = plug();
    EXPECT_NE(fourth, first);
    twice.sender = first;
    EXPECT_EQ(sim::plugDevice(twice, &error), first) << error;
}

// A sender ID an entry already has is refused, and the message says whose
// it is: the entries the registry makes for itself are none a scenario sees.
TEST_F(IoRegistryTest, ATakenSenderIDIsRefusedNamingWhoseItIs) {
    const std::uint64_t sender = plug();
    const std::vector<std::uint64_t> chain = sim::deviceChain(sender);  // sender, 1 between, HID device, root
    sim::MachineEntrySetup expert;
    expert.classes = {"IOPlatformExpertDevice", "IOService", "IORegistryEntry"};
    std::string error;
    const std::uint64_t machine = sim::addMachineEntry(expert, &error);
    ASSERT_NE(machine, 0u) << error;
    const std::string device = "in the chain of the device with sender ID " + std::to_string(sender);
    const struct {
        std::uint64_t id;
        std::string message;
    } cases[] = {
        {sender, "sender ID " + std::to_string(sender) + " is already a plugged-in device's"},
        {chain[2], "sender ID " + std::to_string(chain[2]) +
                       " is taken by an entry of the registry's own (IOHIDDevice, " + device + ")"},
        {chain[3], "sender ID " + std::to_string(chain[3]) +
                       " is taken by an entry of the registry's own (IOPlatformExpertDevice, " + device + ")"},
        {machine, "sender ID " + std::to_string(machine) +
                      " is taken by an entry of the registry's own (IOPlatformExpertDevice, of the machine)"},
    };
    for (const auto& c : cases) {
        sim::DeviceSetup taken;
        taken.sender = c.id;
        EXPECT_EQ(sim::plugDevice(taken, &error), 0u);
        EXPECT_EQ(error, c.message);
    }
}

// Plugging and unplugging, however often, leaves the registry as it was:
// nothing of a device that has gone is kept, while a fresh ID still never
// repeats one of the run nor takes one given explicitly ahead of it.
TEST_F(IoRegistryTest, PlugAndUnplugKeepNothingAndFreshIDsStayUnique) {
    std::set<std::uint64_t> fresh;
    std::set<std::uint64_t> explicitIDs;
    std::uint64_t highest = 0;
    for (int cycle = 0; cycle < 300; ++cycle) {
        sim::DeviceSetup setup;
        setup.depth = sim::DeviceSetup::kMaxDepth;
        if (cycle % 3 == 2) {
            // An ID inside the range the next device's fresh IDs would take.
            setup.sender = highest + 10;
            explicitIDs.insert(setup.sender);
        }
        const std::uint64_t sender = plug(setup);
        for (const std::uint64_t id : sim::deviceChain(sender)) {
            if (id == setup.sender) continue;
            EXPECT_TRUE(fresh.insert(id).second) << "fresh ID " << id << " given twice";
            EXPECT_FALSE(explicitIDs.contains(id)) << "fresh ID " << id << " was given explicitly";
            highest = std::max(highest, id);
        }
        ASSERT_TRUE(sim::unplugDevice(sender));
    }
    // Every device that has gone was given up: the registry holds what a
    // machine that has just booted holds, whatever the number of cycles.
    const sim::RegistryTableSizes tables = sim::registryTableSizes();
    EXPECT_EQ(tables.entries, 0u);
    EXPECT_EQ(tables.attachedIDs, 0u);
    EXPECT_EQ(tables.devices, 0u);
    EXPECT_EQ(tables.givenAhead, 0u);
    EXPECT_EQ(tables.childLists, 0u);
    expectNothingHeld();
}

// A count of property copies belongs to the entry copied: a device plugged
// in later under a sender ID used before starts from none.
TEST_F(IoRegistryTest, PropertyCopiesGoWithTheEntry) {
    sim::DeviceSetup setup;
    setup.sender = 0x4000;
    setup.depth = 0;
    for (int round = 0; round < 2; ++round) {
        const std::uint64_t sender = plug(setup);
        const mac::io_service_t entry = lookUp(sender);
        mac::CFMutableDictionaryRef properties = nullptr;
        ASSERT_EQ(mac::IORegistryEntryCreateCFProperties(entry, &properties, mac::kCFAllocatorDefault, 0),
                  mac::KERN_SUCCESS);
        mac::CFRelease(properties);
        mac::IOObjectRelease(entry);
        EXPECT_EQ(sim::propertyCopies(sender), 1u) << "round " << round;
        ASSERT_TRUE(sim::unplugDevice(sender));
        EXPECT_EQ(sim::propertyCopies(sender), 0u);
    }
    EXPECT_EQ(sim::propertyCopies(), 2u);
    expectNothingHeld();
}

TEST_F(IoRegistryTest, DepthOutOfRangeIsRefused) {
    std::string error;
    sim::DeviceSetup setup;
    for (int depth : {-2, sim::DeviceSetup::kMaxDepth + 1}) {
        setup.depth = depth;
        EXPECT_EQ(sim::plugDevice(setup, &error), 0u);
        EXPECT_NE(error.find("depth"), std::string::npos) << error;
    }
    EXPECT_EQ(sim::plugDevice(setup), 0u);  // no error string wanted
}

// The HID device of a chain of depth 0 is its own sender, and says so by
// its class, as halvorin-report finds a device's senders.
TEST_F(IoRegistryTest, AHidDeviceAtDepthZeroIsItsOwnEventService) {
    sim::DeviceSetup own;
    own.depth = 0;
    const mac::io_service_t itself = lookUp(plug(own));
    EXPECT_NE(mac::IOObjectConformsTo(itself, "IOHIDDevice"), 0);
    EXPECT_NE(mac::IOObjectConformsTo(itself, "IOHIDEventService"), 0);
    mac::IOObjectRelease(itself);

    const std::vector<std::uint64_t> chain = sim::deviceChain(plug());
    const mac::io_service_t device = lookUp(chain[2]);
    EXPECT_NE(mac::IOObjectConformsTo(device, "IOHIDDevice"), 0);
    EXPECT_EQ(mac::IOObjectConformsTo(device, "IOHIDEventService"), 0);
    mac::IOObjectRelease(device);
    expectNothingHeld();
}

// An iterator is an object the process holds, counted and given up like an
// entry; a search that finds nothing gives none at all.
TEST_F(IoRegistryTest, AnIteratorIsHeldLikeAnEntryAndASearchForNothingGivesNone) {
    const std::vector<std::uint64_t> first = sim::deviceChain(plug());
    const std::vector<std::uint64_t> second = sim::deviceChain(plug());
    mac::io_iterator_t devices = mac::IO_OBJECT_NULL;
    ASSERT_EQ(mac::IOServiceGetMatchingServices(mac::kIOMainPortDefault, mac::IOServiceMatching("IOHIDDevice"),
                                                &devices),
              mac::KERN_SUCCESS);
    ASSERT_NE(devices, mac::IO_OBJECT_NULL);
    EXPECT_EQ(sim::outstandingReferences(), 1u);

    std::vector<std::uint64_t> found;
    while (const mac::io_object_t device = mac::IOIteratorNext(devices)) {
        found.push_back(sim::entryIDOf(device));
        mac::IOObjectRelease(device);
    }
    EXPECT_EQ(found, (std::vector<std::uint64_t>{first[2], second[2]}));
    EXPECT_EQ(mac::IOObjectRelease(devices), mac::KERN_SUCCESS);
    EXPECT_NE(mac::IOObjectRelease(devices), mac::KERN_SUCCESS);
    EXPECT_EQ(sim::overReleases(), 1u);

    mac::io_iterator_t none = 1234;
    EXPECT_EQ(mac::IOServiceGetMatchingServices(mac::kIOMainPortDefault, mac::IOServiceMatching("NoSuchClass"), &none),
              mac::KERN_SUCCESS);
    EXPECT_EQ(none, mac::IO_OBJECT_NULL);
    EXPECT_EQ(sim::outstandingReferences(), 0u);
    EXPECT_EQ(sim::Ledger::instance().outstanding(), 0u) << "the matching dictionaries were consumed";
}

// What an iterator collected and has not handed out yet may leave the
// registry meanwhile: what nobody holds any more is passed over.
TEST_F(IoRegistryTest, AnIteratorPassesOverWhatLeftTheRegistry) {
    const std::uint64_t leaving = plug();
    const std::vector<std::uint64_t> staying = sim::deviceChain(plug());
    mac::io_iterator_t devices = mac::IO_OBJECT_NULL;
    mac::IOServiceGetMatchingServices(mac::kIOMainPortDefault, mac::IOServiceMatching("IOHIDDevice"), &devices);
    ASSERT_TRUE(sim::unplugDevice(leaving));
    const mac::io_object_t next = mac::IOIteratorNext(devices);
    EXPECT_EQ(sim::entryIDOf(next), staying[2]);
    mac::IOObjectRelease(next);
    EXPECT_EQ(mac::IOIteratorNext(devices), mac::IO_OBJECT_NULL);
    mac::IOObjectRelease(devices);
    expectNothingHeld();
}

// The children of an entry in the service plane, down a device's chain: one
// each, the sender's entry none; an iterator is no registry entry.
TEST_F(IoRegistryTest, ChildrenLeadDownTheChainToTheSender) {
    sim::DeviceSetup setup;
    setup.depth = 3;
    const std::vector<std::uint64_t> chain = sim::deviceChain(plug(setup));  // sender first, root last
    mac::io_registry_entry_t entry = lookUp(chain[3]);                       // the HID device
    for (std::size_t at = 3; at > 0; --at) {
        mac::io_iterator_t children = mac::IO_OBJECT_NULL;
        ASSERT_EQ(mac::IORegistryEntryGetChildIterator(entry, "IOService", &children), mac::KERN_SUCCESS);
        const mac::io_object_t child = mac::IOIteratorNext(children);
        std::uint64_t id = 0;
        EXPECT_EQ(mac::IORegistryEntryGetRegistryEntryID(child, &id), mac::KERN_SUCCESS);
        EXPECT_EQ(id, chain[at - 1]);
        EXPECT_EQ(mac::IOIteratorNext(children), mac::IO_OBJECT_NULL);
        EXPECT_NE(mac::IORegistryEntryGetRegistryEntryID(children, &id), mac::KERN_SUCCESS);
        mac::IOObjectRelease(children);
        mac::IOObjectRelease(entry);
        entry = child;
    }
    mac::io_iterator_t none = mac::IO_OBJECT_NULL;
    ASSERT_EQ(mac::IORegistryEntryGetChildIterator(entry, "IOService", &none), mac::KERN_SUCCESS);
    EXPECT_EQ(mac::IOIteratorNext(none), mac::IO_OBJECT_NULL);
    mac::IOObjectRelease(none);
    mac::IOObjectRelease(entry);
    expectNothingHeld();
}

// Children come in order of their IDs, whatever the order they were entered
// in; an entry taken out of the registry is no one's child, and one that
// lingers, held, has none.
TEST_F(IoRegistryTest, ChildrenComeInOrderOfIDAndLeaveWithTheirDevice) {
    const std::uint64_t root = sim::addMachineEntry({0x9000, {"IOService", "IORegistryEntry"}, 0, {}});
    for (const std::uint64_t id : {0x9300u, 0x9100u, 0x9200u}) {
        ASSERT_EQ(sim::addMachineEntry({id, {"IOService", "IORegistryEntry"}, root, {}}), id);
    }
    auto childIDs = [](mac::io_registry_entry_t entry) {
        std::vector<std::uint64_t> ids;
        mac::io_iterator_t children = mac::IO_OBJECT_NULL;
        EXPECT_EQ(mac::IORegistryEntryGetChildIterator(entry, "IOService", &children), mac::KERN_SUCCESS);
        while (const mac::io_object_t child = mac::IOIteratorNext(children)) {
            ids.push_back(sim::entryIDOf(child));
            mac::IOObjectRelease(child);
        }
        mac::IOObjectRelease(children);
        return ids;
    };
    const mac::io_registry_entry_t rootEntry = lookUp(root);
    EXPECT_EQ(childIDs(rootEntry), (std::vector<std::uint64_t>{0x9100, 0x9200, 0x9300}));
    mac::IOObjectRelease(rootEntry);

    sim::DeviceSetup setup;
    setup.depth = 2;
    const std::uint64_t sender = plug(setup);
    const std::vector<std::uint64_t> chain = sim::deviceChain(sender);  // sender first, root last
    const mac::io_registry_entry_t hidDevice = lookUp(chain[2]);
    EXPECT_EQ(childIDs(hidDevice), (std::vector<std::uint64_t>{chain[1]}));
    ASSERT_TRUE(sim::unplugDevice(sender));
    EXPECT_TRUE(childIDs(hidDevice).empty());
    mac::IOObjectRelease(hidDevice);
    EXPECT_EQ(sim::registryTableSizes().childLists, 1u);  // the machine's root alone
    expectNothingHeld();
}

// An iterator the process never gave up goes with the process.
TEST_F(IoRegistryTest, AnEndedProcessHoldsNoIterator) {
    plug();
    mac::io_iterator_t devices = mac::IO_OBJECT_NULL;
    mac::IOServiceGetMatchingServices(mac::kIOMainPortDefault, mac::IOServiceMatching("IOHIDDevice"), &devices);
    ASSERT_NE(devices, mac::IO_OBJECT_NULL);
    sim::forgetProcessReferences();
    EXPECT_EQ(sim::outstandingReferences(), 0u);
    EXPECT_EQ(mac::IOIteratorNext(devices), mac::IO_OBJECT_NULL);
    EXPECT_EQ(sim::staleHandleUses(), 1u);
}

}  // namespace
}  // namespace halvorin::testing
