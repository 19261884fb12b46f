// One step of the outside world in a randomized run: what a user, a device,
// another program or the system does to the machine the agent runs on. A
// step is the scenario command that halvorin-sim would run, written by the
// scenario's own printer, so that a failing run can be pasted into a
// scenario file as it stands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "simulator/scenario/command.h"

namespace halvorin::testing {

// The pointing devices of the test machine, each with a fixed name. Two
// CadMice (their properties spelled differently), a trackpad, a mouse of
// another maker, and a device that only looks like a CadMouse.
enum class DeviceRole { cadMouseA, cadMouseB, trackpad, otherMouse, lookalike };
inline constexpr DeviceRole kDeviceRoles[] = {DeviceRole::cadMouseA, DeviceRole::cadMouseB,
                                              DeviceRole::trackpad, DeviceRole::otherMouse,
                                              DeviceRole::lookalike};

const char* deviceName(DeviceRole role);
// What a user would call it: whether it is a CadMouse by its maker's and
// product's names. Decided here from what the device is, not by asking the
// agent's classifier.
bool isCadMouse(DeviceRole role);

enum class Fault { tapCreate, currentEvent, mouseEvent };
enum class MouseAction { down, drag, up };

struct Step {
    enum class Kind {
        plug,          // device NAME sender=ID depth=D PROPERTIES
        unplug,        // unplug NAME
        trust,         // trust on|off
        postAccess,    // post-access on|off|follows-trust
        storedSetting, // defaults remappingDisabled=true|false|absent
        cursor,        // cursor X Y flags=HEX
        fault,         // fail CALL on|off
        infoLogging,   // log info on|off
        launch,        // launch
        signal,        // signal TERM|INT
        wait,          // wait SECONDS
        menuOpen,      // menu open
        menuClose,     // menu close
        menuRow,       // menu ROW
        input,         // down|drag|up NAME|sender=ID button=N pid=P
        tapTimeout,    // tap-timeout
        tapUserInput,  // tap-user-input
    };
    Kind kind = Kind::wait;

    DeviceRole role = DeviceRole::cadMouseA;  // plug, unplug, input by name
    bool byName = true;                       // input: from a named device, else from `sender`
    std::uint64_t sender = 0;                 // plug: its new ID; input not by name
    unsigned depth = 2;                       // plug
    bool on = false;                          // trust, fault, infoLogging
    simulator::scenario::SetPostAccess::Access postAccess =
        simulator::scenario::SetPostAccess::Access::followsTrust;  // postAccess
    std::optional<bool> stored;               // storedSetting
    Fault fault = Fault::tapCreate;           // fault
    double x = 0.0, y = 0.0;                  // cursor
    std::uint64_t flags = 0;                  // cursor
    bool interrupt = false;                   // signal: INT instead of TERM
    double seconds = 0.0;                     // wait
    int row = 0;                              // menuRow: 1 to 7, not a separator
    MouseAction action = MouseAction::down;   // input
    std::int64_t button = 1;                  // input
    std::int64_t pid = 0;                     // input
};

// The scenario command that carries the step out, and its line.
simulator::scenario::Command commandOf(const Step& step);
std::string scenarioLine(const Step& step);
std::string scenarioText(const std::vector<Step>& steps);

}  // namespace halvorin::testing
