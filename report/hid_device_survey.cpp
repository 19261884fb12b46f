#include "report/hid_device_survey.h"

#include <algorithm>
#include <set>
#include <utility>

#include "device/io_kit.h"

namespace halvorin::report {

namespace {

constexpr const char* kServicePlane = "IOService";

// One reference to a registry object, given back when it goes.
class Held {
public:
    explicit Held(mac::io_object_t object = mac::IO_OBJECT_NULL) : object_(object) {}
    Held(Held&& other) noexcept : object_(std::exchange(other.object_, mac::IO_OBJECT_NULL)) {}
    Held& operator=(Held&& other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() {
        if (object_ != mac::IO_OBJECT_NULL) {
            mac::IOObjectRelease(object_);
        }
    }
    mac::io_object_t get() const { return object_; }
    explicit operator bool() const { return object_ != mac::IO_OBJECT_NULL; }

private:
    mac::io_object_t object_;
};

// What an iterator hands out; an iterator of 0 (a search that found
// nothing) hands out nothing. The iterator itself is given back.
std::vector<Held> drain(mac::io_iterator_t iterator) {
    const Held owned(iterator);
    std::vector<Held> objects;
    if (!owned) {
        return objects;
    }
    while (const mac::io_object_t object = mac::IOIteratorNext(iterator)) {
        objects.emplace_back(object);
    }
    return objects;
}

std::uint64_t idOf(const Held& entry) {
    std::uint64_t id = 0;
    return mac::IORegistryEntryGetRegistryEntryID(entry.get(), &id) == mac::KERN_SUCCESS ? id : 0;
}

std::vector<Held> childrenOf(const Held& entry) {
    mac::io_iterator_t children = mac::IO_OBJECT_NULL;
    if (mac::IORegistryEntryGetChildIterator(entry.get(), kServicePlane, &children) != mac::KERN_SUCCESS) {
        return {};
    }
    return drain(children);
}

bool conformsTo(const Held& entry, const char* className) { return mac::IOObjectConformsTo(entry.get(), className) != 0; }

// Breadth first, a level at a time, so that each sender's depth is its
// nearest; an entry reached twice (an entry may have more than one parent)
// is looked at once.
std::vector<EventSender> sendersBelow(const Held& device, std::uint64_t deviceID) {
    std::vector<EventSender> senders;
    if (conformsTo(device, "IOHIDEventService")) {
        senders.push_back({deviceID, 0});
    }
    std::set<std::uint64_t> seen = {deviceID};
    std::vector<Held> level = childrenOf(device);
    for (unsigned depth = 1; depth <= kDeepestWalk && !level.empty(); ++depth) {
        std::vector<EventSender> found;
        std::vector<Held> next;
        for (const Held& entry : level) {
            const std::uint64_t id = idOf(entry);
            if (!seen.insert(id).second) {
                continue;
            }
            // What lies below another HID device sends that device's events.
            if (conformsTo(entry, "IOHIDDevice")) {
                continue;
            }
            if (conformsTo(entry, "IOHIDEventService")) {
                found.push_back({id, depth});
            }
            std::vector<Held> children = childrenOf(entry);
            std::move(children.begin(), children.end(), std::back_inserter(next));
        }
        std::sort(found.begin(), found.end(), [](const EventSender& a, const EventSender& b) { return a.id < b.id; });
        senders.insert(senders.end(), found.begin(), found.end());
        level = std::move(next);
    }
    return senders;
}

}  // namespace

Survey surveyHidDevices(const std::function<bool()>& stopAsked) {
    Survey survey;
    std::vector<SurveyedDevice>& devices = survey.devices;
    mac::io_iterator_t services = mac::IO_OBJECT_NULL;
    if (mac::IOServiceGetMatchingServices(mac::kIOMainPortDefault, mac::IOServiceMatching("IOHIDDevice"), &services) !=
        mac::KERN_SUCCESS) {
        return survey;
    }
    for (const Held& service : drain(services)) {
        if (stopAsked && stopAsked()) {
            devices.clear();
            survey.stopped = true;
            return survey;
        }
        SurveyedDevice device;
        device.id = idOf(service);
        mac::CFMutableDictionaryRef properties = nullptr;
        const mac::kern_return_t copied =
            mac::IORegistryEntryCreateCFProperties(service.get(), &properties, mac::kCFAllocatorDefault, 0);
        // A failed copy may still have handed something back.
        if (copied == mac::KERN_SUCCESS) {
            device.properties = mac::Strong<mac::CFDictionaryRef>::adopt(properties);
        } else if (properties != nullptr) {
            mac::CFRelease(properties);
        }
        device.senders = sendersBelow(service, device.id);
        devices.push_back(std::move(device));
    }
    std::sort(devices.begin(), devices.end(), [](const SurveyedDevice& a, const SurveyedDevice& b) { return a.id < b.id; });
    return survey;
}

SenderOwner ownerOfSender(std::uint64_t sender) {
    SenderOwner owner;
    if (sender == 0) {
        return owner;
    }
    Held entry(mac::IOServiceGetMatchingService(mac::kIOMainPortDefault, mac::IORegistryEntryIDMatching(sender)));
    if (!entry) {
        return owner;
    }
    owner.found = SenderOwner::Found::noHidDevice;
    for (unsigned steps = 0; steps <= kDeepestWalk; ++steps) {
        if (conformsTo(entry, "IOHIDDevice")) {
            owner.found = SenderOwner::Found::hidDevice;
            owner.hidDevice = idOf(entry);
            owner.depth = steps;
            return owner;
        }
        mac::io_registry_entry_t parent = mac::IO_OBJECT_NULL;
        mac::IORegistryEntryGetParentEntry(entry.get(), kServicePlane, &parent);
        if (parent == mac::IO_OBJECT_NULL) {
            break;
        }
        entry = Held(parent);
    }
    return owner;
}

}  // namespace halvorin::report
