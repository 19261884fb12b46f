#include "platform/sim/control/io_registry.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/sim/control/faults.h"
#include "platform/sim/registry/registry_calls.h"
#include "platform/sim/runtime/machine_state.h"

namespace sim {

namespace {

// I/O Kit's own result codes, as the real calls return them.
constexpr mac::kern_return_t kIOReturnError = static_cast<mac::kern_return_t>(0xe00002bcu);
constexpr mac::kern_return_t kIOReturnNoDevice = static_cast<mac::kern_return_t>(0xe00002c0u);
constexpr mac::kern_return_t kIOReturnBadArgument = static_cast<mac::kern_return_t>(0xe00002c2u);
// Releasing a name the task holds no right to.
constexpr mac::kern_return_t kMachSendInvalidDest = 0x10000003;

// The matching dictionary's key, made once: a lookup runs on every press.
String* entryIDKey() {
    static String* const key = stringFrom(mac::constantString("IORegistryEntryID"));
    return key;
}
constexpr const char* kServicePlane = "IOService";

// Each class followed by the classes it derives from.
const std::vector<std::string> kEventServiceClasses = {"IOHIDEventService", "IOService", "IORegistryEntry"};
const std::vector<std::string> kInterfaceClasses = {"IOHIDInterface", "IOService", "IORegistryEntry"};
const std::vector<std::string> kNubClasses = {"IOService", "IORegistryEntry"};
const std::vector<std::string> kHidDeviceClasses = {"IOHIDDevice", "IOService", "IORegistryEntry"};
// A HID device plugged in at depth 0 sends its events itself: it is the
// event service of its own chain as well.
const std::vector<std::string> kHidDeviceSenderClasses = {"IOHIDDevice", "IOHIDEventService", "IOService",
                                                          "IORegistryEntry"};
const std::vector<std::string> kRootClasses = {"IOPlatformExpertDevice", "IOService", "IORegistryEntry"};
// What IOServiceGetMatchingServices and IORegistryEntryGetChildIterator hand
// out: an object of the kernel's, not a registry entry.
const std::vector<std::string> kIteratorClasses = {"IOUserIterator", "OSIterator", "OSObject"};
// The matching dictionary's key for a class, as IOServiceMatching makes it.
String* providerClassKey() {
    static String* const key = stringFrom(mac::constantString("IOProviderClass"));
    return key;
}

Registry& registry() { return machineState().registry; }

// The next fresh ID: one no entry has had since the machine booted. IDs
// below nextID have all been given or passed over, so only the explicit IDs
// ahead of it need skipping, and each is forgotten once passed.
std::uint64_t freshID() {
    Registry& r = registry();
    while (r.givenAhead.contains(r.nextID)) {
        ++r.nextID;
    }
    r.givenAhead.erase(r.givenAhead.begin(), r.givenAhead.upper_bound(r.nextID));
    return r.nextID++;
}

// An ID given explicitly: fresh IDs must not repeat it later.
void noteGivenID(std::uint64_t id) {
    Registry& r = registry();
    if (id >= r.nextID) {
        r.givenAhead.insert(id);
    }
}

// The entry behind a handle the agent holds a reference to, or null. Any
// other non-null handle is a use of a right the process does not have.
RegistryEntry* heldEntry(mac::io_object_t name) {
    Registry& r = registry();
    if (name == mac::IO_OBJECT_NULL) {
        return nullptr;
    }
    auto found = r.entries.find(name);
    if (found == r.entries.end() || found->second.references == 0) {
        ++r.staleUses;
        return nullptr;
    }
    return &found->second;
}

// Whether the entry is of that class or derives from it.
bool conforms(const RegistryEntry& entry, std::string_view className) {
    for (const std::string& name : *entry.classes) {
        if (name == className) {
            return true;
        }
    }
    return false;
}

// One more reference for the agent; the handle to give it.
mac::io_object_t handOut(mac::io_object_t name) {
    ++registry().entries.at(name).references;
    return name;
}

// Out of line: a press releases a dozen entries, none of them an iterator,
// and the release is cheaper without this inside it.
[[gnu::noinline]] void forgetIteratorContents(mac::io_object_t name) { registry().iterators.erase(name); }

// The child index follows an entry's parent while the entry is attached.
void setParent(mac::io_object_t name, mac::io_object_t parent) {
    Registry& r = registry();
    RegistryEntry& entry = r.entries.at(name);
    entry.parent = parent;
    if (parent != mac::IO_OBJECT_NULL) {
        r.children[parent].emplace(entry.id, name);
    }
}

void detach(mac::io_object_t name) {
    Registry& r = registry();
    RegistryEntry& entry = r.entries.at(name);
    if (const auto siblings = r.children.find(entry.parent); siblings != r.children.end()) {
        siblings->second.erase({entry.id, name});
        if (siblings->second.empty()) {
            r.children.erase(siblings);
        }
    }
    entry.attached = false;
    entry.parent = mac::IO_OBJECT_NULL;
    r.attachedByID.erase(entry.id);
}

void forgetIfUnreferenced(mac::io_object_t name) {
    Registry& r = registry();
    auto found = r.entries.find(name);
    if (found != r.entries.end() && !found->second.attached && found->second.references == 0) {
        r.entries.erase(found);
        forgetIteratorContents(name);
        // No handle names it any more, so nobody can ask for its children.
        r.children.erase(name);
    }
}

bool isIterator(const RegistryEntry& entry) { return entry.classes == &kIteratorClasses; }

// A new iterator over those entries (one reference, the process's).
mac::io_iterator_t newIterator(std::deque<mac::io_object_t> names) {
    Registry& r = registry();
    const mac::io_object_t name = r.nextName++;
    RegistryEntry entry;
    entry.classes = &kIteratorClasses;
    entry.attached = false;
    entry.references = 1;
    r.entries.emplace(name, std::move(entry));
    r.iterators.emplace(name, std::move(names));
    return name;
}

// The handles of the registered services of that class, in ascending order
// of their IDs.
std::deque<mac::io_object_t> servicesOfClass(std::string_view className) {
    Registry& r = registry();
    std::deque<mac::io_object_t> names;
    for (std::uint64_t id : serviceEntryIDsOfClass(className)) {
        names.push_back(r.attachedByID.at(id));
    }
    return names;
}

mac::io_object_t addEntry(std::uint64_t id, const std::vector<std::string>& classes,
                          const PropertyList& properties) {
    Registry& r = registry();
    const mac::io_object_t name = r.nextName++;
    RegistryEntry entry;
    entry.id = id;
    entry.classes = &classes;
    entry.service = std::find(classes.begin(), classes.end(), "IOService") != classes.end();
    if (!properties.empty()) {
        entry.properties = std::make_shared<const SharedProperties>(properties);
    }
    r.entries.emplace(name, std::move(entry));
    r.attachedByID.emplace(id, name);
    return name;
}

// Why a device cannot have the sender ID that the entry `name` has: the
// entry is another device's sender, or one the registry made for itself (a
// chain's root, HID device or entry between, or one of the machine's), which
// a scenario cannot see and so needs naming.
std::string takenSenderID(std::uint64_t id, mac::io_object_t name) {
    Registry& r = registry();
    const std::string shown = "sender ID " + std::to_string(id);
    if (r.devices.count(id) != 0) {
        return shown + " is already a plugged-in device's";
    }
    const RegistryEntry& entry = r.entries.at(name);
    std::string whose = "of the machine";
    for (const auto& [sender, chain] : r.devices) {
        if (std::find(chain.begin(), chain.end(), name) != chain.end()) {
            whose = "in the chain of the device with sender ID " + std::to_string(sender);
            break;
        }
    }
    return shown + " is taken by an entry of the registry's own (" + entry.classes->front() + ", " + whose + ")";
}

}  // namespace

std::uint64_t plugDevice(const DeviceSetup& setup, std::string* error) {
    Registry& r = registry();
    auto fail = [error](std::string message) -> std::uint64_t {
        if (error != nullptr) {
            *error = std::move(message);
        }
        return 0;
    };
    if (setup.depth < DeviceSetup::kNoHidDevice || setup.depth > DeviceSetup::kMaxDepth) {
        return fail("depth " + std::to_string(setup.depth) + " is out of range (none, or 0 to " +
                    std::to_string(DeviceSetup::kMaxDepth) + ")");
    }
    if (setup.sender != 0) {
        if (const auto taken = r.attachedByID.find(setup.sender); taken != r.attachedByID.end()) {
            return fail(takenSenderID(setup.sender, taken->second));
        }
    }
    // A sender ID given is taken before the chain draws fresh IDs; a fresh
    // one is drawn last, so that the sender's entry, the lowest in the
    // chain, has the highest ID, as an entry made after its parents does.
    if (setup.sender != 0) {
        noteGivenID(setup.sender);
    }

    // Built from the top down, so that each entry knows its parent.
    const bool hasHidDevice = setup.depth != DeviceSetup::kNoHidDevice;
    const int propertiesAt = hasHidDevice ? setup.depth : 2;  // parent steps above the sender
    std::vector<mac::io_object_t> chain;                    // downward while building
    chain.push_back(addEntry(freshID(), kRootClasses, {}));
    for (int steps = propertiesAt; steps >= 0; --steps) {
        const std::vector<std::string>* classes = &kNubClasses;
        if (steps == propertiesAt && hasHidDevice) {
            classes = steps == 0 ? &kHidDeviceSenderClasses : &kHidDeviceClasses;
        } else if (steps == 0) {
            classes = &kEventServiceClasses;
        } else if (steps == 1) {
            classes = &kInterfaceClasses;
        }
        const std::uint64_t id = steps != 0 ? freshID() : setup.sender != 0 ? setup.sender : freshID();
        const mac::io_object_t name =
            addEntry(id, *classes, steps == propertiesAt ? setup.properties : PropertyList{});
        setParent(name, chain.back());
        chain.push_back(name);
    }
    const std::uint64_t sender = r.entries.at(chain.back()).id;
    r.devices[sender].assign(chain.rbegin(), chain.rend());
    return sender;
}

std::uint64_t addMachineEntry(const MachineEntrySetup& setup, std::string* error) {
    Registry& r = registry();
    auto fail = [error](std::string message) -> std::uint64_t {
        if (error != nullptr) {
            *error = std::move(message);
        }
        return 0;
    };
    if (setup.classes.empty()) {
        return fail("a registry entry needs its class");
    }
    if (setup.id != 0 && r.attachedByID.count(setup.id) != 0) {
        return fail("ID " + std::to_string(setup.id) + " already names an entry in the registry");
    }
    mac::io_object_t parent = mac::IO_OBJECT_NULL;
    if (setup.parent != 0) {
        const auto found = r.attachedByID.find(setup.parent);
        if (found == r.attachedByID.end()) {
            return fail("the parent " + std::to_string(setup.parent) + " is not in the registry");
        }
        parent = found->second;
    }
    if (setup.id != 0) {
        noteGivenID(setup.id);
    }
    const std::uint64_t id = setup.id != 0 ? setup.id : freshID();
    r.machineClasses.push_back(setup.classes);
    const mac::io_object_t name = addEntry(id, r.machineClasses.back(), setup.properties);
    setParent(name, parent);
    return id;
}

std::vector<std::uint64_t> serviceEntryIDsOfClass(std::string_view className) {
    Registry& r = registry();
    std::vector<std::uint64_t> ids;
    r.examined += r.attachedByID.size();
    for (const auto& [id, name] : r.attachedByID) {
        const RegistryEntry& entry = r.entries.at(name);
        if (entry.service && conforms(entry, className)) {
            ids.push_back(id);
        }
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

bool unplugDevice(std::uint64_t sender) {
    Registry& r = registry();
    auto device = r.devices.find(sender);
    if (device == r.devices.end()) {
        return false;
    }
    for (mac::io_object_t name : device->second) {
        detach(name);
    }
    for (mac::io_object_t name : device->second) {
        forgetIfUnreferenced(name);
    }
    r.devices.erase(device);
    return true;
}

std::vector<std::uint64_t> deviceChain(std::uint64_t sender) {
    Registry& r = registry();
    std::vector<std::uint64_t> ids;
    auto device = r.devices.find(sender);
    if (device != r.devices.end()) {
        for (mac::io_object_t name : device->second) {
            ids.push_back(r.entries.at(name).id);
        }
    }
    return ids;
}

std::size_t registryCalls() { return registry().calls; }

std::size_t entriesExamined() { return registry().examined; }

std::size_t propertyCopies() { return registry().copies; }

std::size_t propertyCopies(std::uint64_t entryID) {
    std::size_t total = 0;
    for (const auto& [name, entry] : registry().entries) {
        if (entry.id == entryID) {
            total += entry.copies;
        }
    }
    return total;
}

std::size_t outstandingReferences() {
    std::size_t total = 0;
    for (const auto& [name, entry] : registry().entries) {
        total += entry.references;
    }
    return total;
}

std::uint64_t entryIDOf(mac::io_registry_entry_t entry) {
    const auto found = registry().entries.find(entry);
    return found == registry().entries.end() ? 0 : found->second.id;
}

std::size_t referencesHeld(mac::io_object_t object) {
    const auto found = registry().entries.find(object);
    return found == registry().entries.end() ? 0 : found->second.references;
}

std::size_t overReleases() { return registry().overReleases; }

std::size_t staleHandleUses() { return registry().staleUses; }

RegistryTableSizes registryTableSizes() {
    const Registry& r = registry();
    return {r.entries.size(), r.attachedByID.size(), r.devices.size(), r.givenAhead.size(), r.children.size()};
}

void forgetProcessReferences() {
    Registry& r = registry();
    for (auto it = r.entries.begin(); it != r.entries.end();) {
        it->second.references = 0;
        if (it->second.attached) {
            ++it;
            continue;
        }
        r.children.erase(it->first);
        it = r.entries.erase(it);
    }
    r.iterators.clear();
}

void resetRegistry() { registry() = Registry{}; }


mac::CFMutableDictionaryRef matchingEntryID(std::uint64_t entryID) {
    ++registry().calls;
    auto* matching = new Dictionary;
    // The ID travels as a 64-bit number; one above 2^63 keeps its bits.
    Number* id = Number::newInteger(static_cast<std::int64_t>(entryID));
    matching->set(entryIDKey(), id);
    id->release();
    return handle<mac::CFMutableDictionaryRef>(matching);
}

mac::io_service_t matchingService(mac::CFDictionaryRef matching) {
    Registry& r = registry();
    ++r.calls;
    if (matching == nullptr) {
        return mac::IO_OBJECT_NULL;
    }
    // Only matching by registry entry ID is modelled; any other dictionary
    // matches nothing.
    Dictionary* dictionary = dictionaryFrom(matching);
    std::optional<std::uint64_t> wanted;
    Object* id = dictionary->find(std::u16string_view(entryIDKey()->text()));
    if (id != nullptr && id->kind() == Kind::number) {
        const auto* number = static_cast<Number*>(id);
        if (number->type() == Number::Type::integer) {
            wanted = static_cast<std::uint64_t>(number->integer());
        }
    }
    dictionary->release();  // consumed, found or not
    if (!wanted) {
        return mac::IO_OBJECT_NULL;
    }
    auto found = r.attachedByID.find(*wanted);
    if (found == r.attachedByID.end()) {
        return mac::IO_OBJECT_NULL;
    }
    RegistryEntry& entry = r.entries.at(found->second);
    if (!entry.service) {
        // A lookup by matching finds registered services only: an entry that
        // is no IOService (the registry's root) is not found by its ID.
        return mac::IO_OBJECT_NULL;
    }
    // One more reference for the agent, as handOut gives it.
    ++entry.references;
    return found->second;
}

mac::boolean_t conformsTo(mac::io_object_t object, const char* className) {
    ++registry().calls;
    const RegistryEntry* entry = heldEntry(object);
    if (entry == nullptr || className == nullptr) {
        return 0;
    }
    // Written out rather than through conforms(): a press makes up to 12 of
    // these, and the call would cost more than the loop.
    const std::string_view wanted(className);
    for (const std::string& name : *entry->classes) {
        if (name == wanted) {
            return 1;
        }
    }
    return 0;
}

mac::kern_return_t parentEntry(mac::io_registry_entry_t entry, const char* plane,
                                            mac::io_registry_entry_t* parent) {
    ++registry().calls;
    const RegistryEntry* child = heldEntry(entry);
    if (child == nullptr || plane == nullptr || parent == nullptr) {
        return kIOReturnBadArgument;
    }
    // Every entry of the simulated machine sits in the IOService plane only.
    if (std::strcmp(plane, kServicePlane) != 0 || child->parent == mac::IO_OBJECT_NULL) {
        return kIOReturnNoDevice;
    }
    *parent = handOut(child->parent);
    return mac::KERN_SUCCESS;
}

mac::kern_return_t copyProperties(mac::io_registry_entry_t entry, mac::CFMutableDictionaryRef* properties) {
    Registry& r = registry();
    ++r.calls;
    RegistryEntry* source = heldEntry(entry);
    if (source == nullptr || properties == nullptr) {
        return kIOReturnBadArgument;
    }
    ++r.copies;
    ++source->copies;
    if (faultActive(Fault::propertyCopy)) {
        return kIOReturnError;
    }
    // A dictionary of the caller's own. On the real system the kernel
    // serialises the properties and the caller's task builds every value
    // anew; here the values are immutable and shared, so the copy costs one
    // dictionary and a reference to each key and value.
    *properties = handle<mac::CFMutableDictionaryRef>(new Dictionary(source->properties));
    return mac::KERN_SUCCESS;
}

mac::kern_return_t releaseEntry(mac::io_object_t object) {
    Registry& r = registry();
    ++r.calls;
    if (object == mac::IO_OBJECT_NULL) {
        return kIOReturnBadArgument;
    }
    auto found = r.entries.find(object);
    if (found == r.entries.end() || found->second.references == 0) {
        ++r.overReleases;
        return kMachSendInvalidDest;
    }
    --found->second.references;
    forgetIfUnreferenced(object);
    return mac::KERN_SUCCESS;
}

// The survey's calls: every service of a class, an entry's children, an
// entry's ID. None of them is on the event path.

mac::CFMutableDictionaryRef matchingClass(const char* className) {
    ++registry().calls;
    if (className == nullptr) {
        return nullptr;
    }
    auto* matching = new Dictionary;
    String* name = newString(className);
    matching->set(providerClassKey(), name);
    name->release();
    return handle<mac::CFMutableDictionaryRef>(matching);
}

mac::kern_return_t matchingServices(mac::CFDictionaryRef matching,
                                           mac::io_iterator_t* existing) {
    Registry& r = registry();
    ++r.calls;
    if (matching == nullptr) {
        return kIOReturnBadArgument;
    }
    Dictionary* dictionary = dictionaryFrom(matching);
    std::deque<mac::io_object_t> found;
    // Matching by class and by registry entry ID are modelled; any other
    // dictionary matches nothing.
    const Object* className = dictionary->find(std::u16string_view(providerClassKey()->text()));
    const Object* id = dictionary->find(std::u16string_view(entryIDKey()->text()));
    if (className != nullptr && className->kind() == Kind::string) {
        found = servicesOfClass(static_cast<const String*>(className)->utf8());
    } else if (id != nullptr && id->kind() == Kind::number) {
        const auto wanted = static_cast<std::uint64_t>(static_cast<const Number*>(id)->integer());
        const auto entry = r.attachedByID.find(wanted);
        if (entry != r.attachedByID.end() && r.entries.at(entry->second).service) {
            found.push_back(entry->second);
        }
    }
    dictionary->release();  // consumed, whatever happens
    if (existing == nullptr) {
        return kIOReturnBadArgument;
    }
    // I/O Kit documents a null iterator for a search that found nothing, so
    // the simulated machine gives one: a caller must not count on an empty
    // iterator.
    *existing = found.empty() ? mac::IO_OBJECT_NULL : newIterator(std::move(found));
    return mac::KERN_SUCCESS;
}

mac::io_object_t iteratorNext(mac::io_iterator_t iterator) {
    Registry& r = registry();
    ++r.calls;
    const RegistryEntry* held = heldEntry(iterator);
    if (held == nullptr || !isIterator(*held)) {
        return mac::IO_OBJECT_NULL;
    }
    std::deque<mac::io_object_t>& left = r.iterators.at(iterator);
    while (!left.empty()) {
        const mac::io_object_t next = left.front();
        left.pop_front();
        // An entry that has left the registry since and that nobody holds is
        // gone; one still held is handed out, as the kernel's iterator keeps
        // what it collected.
        if (r.entries.count(next) != 0) {
            return handOut(next);
        }
    }
    return mac::IO_OBJECT_NULL;
}

mac::kern_return_t childIterator(mac::io_registry_entry_t entry, const char* plane,
                                              mac::io_iterator_t* iterator) {
    Registry& r = registry();
    ++r.calls;
    const RegistryEntry* parent = heldEntry(entry);
    if (parent == nullptr || isIterator(*parent) || plane == nullptr || iterator == nullptr) {
        return kIOReturnBadArgument;
    }
    std::deque<mac::io_object_t> names;
    // Every entry of the simulated machine sits in the IOService plane only:
    // in any other it has no children.
    if (const auto children = r.children.find(entry);
        std::strcmp(plane, kServicePlane) == 0 && children != r.children.end()) {
        r.examined += children->second.size();
        for (const auto& [id, name] : children->second) {
            names.push_back(name);
        }
    }
    // Unlike a search, asking for an entry's children always gives an
    // iterator, an empty one for a leaf.
    *iterator = newIterator(std::move(names));
    return mac::KERN_SUCCESS;
}

mac::kern_return_t registryEntryID(mac::io_registry_entry_t entry, std::uint64_t* entryID) {
    ++registry().calls;
    const RegistryEntry* held = heldEntry(entry);
    if (held == nullptr || isIterator(*held) || entryID == nullptr) {
        return kIOReturnBadArgument;
    }
    *entryID = held->id;
    return mac::KERN_SUCCESS;
}

}  // namespace sim
