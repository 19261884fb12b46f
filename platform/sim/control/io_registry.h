// The simulated I/O registry: the entries of the plugged-in pointing
// devices and any the machine itself has, their class membership, their
// parents in the IOService plane and their properties, with the I/O Kit
// calls of device/io_kit.h over them.
//
// Handles are small integers naming an entry, as mach port names do. Every
// entry handed out is one more reference held by the agent process, counted
// per entry; IOObjectRelease gives one back. The registry belongs to the
// machine (machine_state.h): its entries outlive the agent process, and the
// references that process held vanish with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "device/io_kit.h"
#include "platform/sim/control/property_values.h"

namespace sim {

// One pointing device to plug in. Its chain of entries, upward in the
// IOService plane: the sender's own entry (an IOHIDEventService), `depth - 1`
// intermediate entries, the entry of class IOHIDDevice carrying
// `properties`, and then a root with no parent.
struct DeviceSetup {
    static constexpr int kNoHidDevice = -1;
    // The deepest chain there is room for; a scenario's `depth=` has the
    // same bound.
    static constexpr int kMaxDepth = 64;

    // The sender's registry entry ID; 0 gives it a fresh one, as every other
    // entry of the chain gets.
    std::uint64_t sender = 0;
    // Parent steps from the sender's entry up to the IOHIDDevice; 0 makes the
    // sender's entry the HID device itself. kNoHidDevice makes a chain with
    // no HID device in it: the properties then sit on an entry of another
    // class where the HID device would have been.
    int depth = 2;
    PropertyList properties;
};

// Plugs the device in and returns its sender ID, or 0 with `error` set (when
// given) if it cannot be plugged in: the sender ID names an entry that is
// in the registry (another device's sender, or an entry the registry made
// for itself, which the message names), or the depth is outside
// kNoHidDevice..kMaxDepth.
std::uint64_t plugDevice(const DeviceSetup& setup, std::string* error = nullptr);

// Takes every entry of the device's chain out of the registry: from now on no
// lookup by ID finds them and they have no parent. References the agent still
// holds stay valid handles until released. False if no plugged-in device has
// that sender ID.
bool unplugDevice(std::uint64_t sender);

// The registry entry IDs of a plugged-in device's chain, from the sender's
// own entry up to the root; empty for an unknown sender.
std::vector<std::uint64_t> deviceChain(std::uint64_t sender);

// An entry of the machine itself rather than of a plugged-in device: the
// registry's root, the platform expert device below it, a built-in device.
struct MachineEntrySetup {
    // Its registry entry ID; 0 picks a fresh one.
    std::uint64_t id = 0;
    // Its class first, then each class it derives from, as IOObjectConformsTo
    // answers them; only an entry that derives from IOService is found by a
    // lookup by matching.
    std::vector<std::string> classes;
    // The ID of its parent in the IOService plane, an entry already in the
    // registry; 0 for none.
    std::uint64_t parent = 0;
    PropertyList properties;
};

// Enters the entry and returns its ID, or 0 with `error` set (when given) if
// the ID names an entry already, the parent is not in the registry, or no
// class is given. It stays until the registry is reset.
std::uint64_t addMachineEntry(const MachineEntrySetup& setup, std::string* error = nullptr);

// The IDs of the entries in the registry that derive from IOService and from
// `className`, in ascending order: what a lookup by class finds.
std::vector<std::uint64_t> serviceEntryIDsOfClass(std::string_view className);

// What the agent did with the registry, for tests.
// Every I/O Kit call of device/io_kit.h, IORegistryEntryIDMatching included.
std::size_t registryCalls();
// The entries the registry looked at to answer the calls that search it (a
// lookup by class, an entry's children): what a survey of the registry costs
// it, which grows with the registry's size times the number of searches if
// a search looks at more than it finds.
std::size_t entriesExamined();
// IORegistryEntryCreateCFProperties calls on a valid handle, in all or on
// the entries with that registry entry ID that are still known: in the
// registry, or held by the process (failed ones included). An entry that
// has gone takes its count with it, so that plugging and unplugging keeps
// nothing per device.
std::size_t propertyCopies();
std::size_t propertyCopies(std::uint64_t entryID);
// References the agent process holds, over all entries.
std::size_t outstandingReferences();
// The registry entry ID, and the references the process holds, of the entry
// behind a handle; 0 for a handle that names nothing.
std::uint64_t entryIDOf(mac::io_registry_entry_t entry);
std::size_t referencesHeld(mac::io_object_t object);
// Faults, each one a crash or a leaked right on the real platform: releases
// of a handle the process holds no reference to, and other calls passing
// such a handle.
std::size_t overReleases();
std::size_t staleHandleUses();

// How much the registry's own tables hold: entries by handle name, attached
// entries by ID, device chains by sender, IDs handed out ahead of their
// entry, and the index of each entry's children. All five are zero again
// once every device has gone, however many came and went; the registry's
// memory is bounded by what is plugged in.
struct RegistryTableSizes {
    std::size_t entries = 0;
    std::size_t attachedIDs = 0;
    std::size_t devices = 0;
    std::size_t givenAhead = 0;
    std::size_t childLists = 0;  // entries with attached children, indexed
};
RegistryTableSizes registryTableSizes();

// The agent process ended: the references it held vanish, as a kernel drops
// a dead task's rights. Devices stay plugged in; counters are kept. Part of
// sim::endProcess.
void forgetProcessReferences();

// The registry alone as on a machine that has just booted: no entries, no
// references, counters at zero, fresh IDs starting over; the rest of the
// machine, and the objects the process holds, stay as they are.
void resetRegistry();

}  // namespace sim
