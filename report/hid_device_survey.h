// The registry as halvorin-report surveys it: every HID device, its
// properties, and the services below it that send its events, found by
// walking its children; and, for a sender seen on an event, the HID device it
// belongs to. Everything goes through the seam's I/O Kit calls
// (device/io_kit.h), and every registry object obtained is given back.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/core_foundation.h"

namespace halvorin::report {

// How far the walks go: down from a HID device to the services that send
// its events, and up from a sender to its HID device. Far beyond the 11
// parent steps of the agent's lookup, so that a sender it cannot reach is
// still found and reported.
inline constexpr unsigned kDeepestWalk = 64;

// A service that sends a HID device's events, and how many levels below the
// device it lies (0: the device sends them itself).
struct EventSender {
    std::uint64_t id = 0;
    unsigned depth = 0;
};

struct SurveyedDevice {
    // The HID device's registry entry ID.
    std::uint64_t id = 0;
    // A copy of all its properties, the caller's; null when the copy failed.
    mac::Strong<mac::CFDictionaryRef> properties;
    // The services within kDeepestWalk levels below it that send its
    // events, nearest first (by ID among the equally near), not counting
    // those below another HID device, which are that device's own.
    std::vector<EventSender> senders;
};

struct Survey {
    // Every registered IOHIDDevice service, in ascending order of ID.
    std::vector<SurveyedDevice> devices;
    // `stopAsked` answered true: the survey ended there, its devices given
    // back.
    bool stopped = false;
};
// `stopAsked` (may be empty) is asked before each device.
Survey surveyHidDevices(const std::function<bool()>& stopAsked = {});

// Where an event's sender leads, walking up from its entry at most
// kDeepestWalk parent steps.
struct SenderOwner {
    enum class Found { hidDevice, noHidDevice, noEntry };
    Found found = Found::noEntry;
    std::uint64_t hidDevice = 0;  // hidDevice: its ID
    unsigned depth = 0;           // hidDevice: the sender's levels below it
};
SenderOwner ownerOfSender(std::uint64_t sender);

}  // namespace halvorin::report
