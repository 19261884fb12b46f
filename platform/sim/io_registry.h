// The simulated I/O registry: the entries of the plugged-in pointing
// devices, their class membership, their parents in the IOService plane and
// their properties, with the I/O Kit calls of device/io_kit.h over them.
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
#include <vector>

#include "device/io_kit.h"
#include "platform/sim/property_values.h"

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
// in the registry, or the depth is outside kNoHidDevice..kMaxDepth.
std::uint64_t plugDevice(const DeviceSetup& setup, std::string* error = nullptr);

// Takes every entry of the device's chain out of the registry: from now on no
// lookup by ID finds them and they have no parent. References the agent still
// holds stay valid handles until released. False if no plugged-in device has
// that sender ID.
bool unplugDevice(std::uint64_t sender);

// The registry entry IDs of a plugged-in device's chain, from the sender's
// own entry up to the root; empty for an unknown sender.
std::vector<std::uint64_t> deviceChain(std::uint64_t sender);

// What the agent did with the registry, for tests.
// Every I/O Kit call of device/io_kit.h, IORegistryEntryIDMatching included.
std::size_t registryCalls();
// IORegistryEntryCreateCFProperties calls on a valid handle, in all or on
// the entry with that registry entry ID (failed ones included).
std::size_t propertyCopies();
std::size_t propertyCopies(std::uint64_t entryID);
// References the agent process holds, over all entries.
std::size_t outstandingReferences();
// Faults, each one a crash or a leaked right on the real platform: releases
// of a handle the process holds no reference to, and other calls passing
// such a handle.
std::size_t overReleases();
std::size_t staleHandleUses();

// The agent process ended: the references it held vanish, as a kernel drops
// a dead task's rights. Devices stay plugged in; counters are kept. Part of
// sim::endProcess.
void forgetProcessReferences();

// The registry alone as on a machine that has just booted: no entries, no
// references, counters at zero, fresh IDs starting over; the rest of the
// machine, and the objects the process holds, stay as they are.
void resetRegistry();

}  // namespace sim
