// One command of a scenario, as the reader understands it and the machine
// carries it out. Device names are the front end's business: by the time a
// command reaches the machine every sender ID in it is filled in.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace simulator::scenario {

// A value as written in a scenario: a property of a device, kept as given.
struct Value {
    enum class Kind { string, integer, fraction, boolean, data };
    Kind kind = Kind::string;
    std::string text;                // string: its characters, UTF-8
    bool negative = false;           // integer: the sign ...
    std::uint64_t magnitude = 0;     // ... and the size (at most 2^63 when negative)
    double fraction = 0.0;           // fraction
    bool boolean = false;            // boolean
    std::vector<std::uint8_t> bytes; // data (the "anything else" kind)

    bool operator==(const Value&) const = default;
};

struct Property {
    std::string key;
    Value value;
    bool operator==(const Property&) const = default;
};

inline constexpr unsigned kDefaultDepth = 2;
// The deepest chain the simulated registry has room for.
inline constexpr unsigned kMaximumDepth = 64;

// `device NAME [sender=ID] [depth=D|none] [KEY=VALUE ...]`
struct PlugDevice {
    std::string name;
    std::uint64_t sender = 0;  // never 0 when the machine sees it
    bool senderGiven = false;  // written in the scenario, not picked fresh
    // Parent steps from the sender's entry up to the HID device; none: the
    // chain holds no HID device at all.
    std::optional<unsigned> depth = kDefaultDepth;
    std::vector<Property> properties;  // in the order written
    bool operator==(const PlugDevice&) const = default;
};

// `unplug NAME`
struct UnplugDevice {
    std::string name;
    std::uint64_t sender = 0;  // filled in by the front end
    bool operator==(const UnplugDevice&) const = default;
};

// `trust on|off`
struct SetTrust {
    bool trusted = false;
    bool operator==(const SetTrust&) const = default;
};

// `post-access on|off|follows-trust`: whether the events the agent posts
// reach the event stream. On a Mac that takes event-posting access, which
// comes with Accessibility trust (follows-trust, as at the start) or on its
// own from a configuration profile's PostEvent grant.
struct SetPostAccess {
    enum class Access { followsTrust, on, off };
    Access access = Access::followsTrust;
    bool operator==(const SetPostAccess&) const = default;
};

// `defaults KEY=true|false|absent`
struct SetDefault {
    std::string key;
    std::optional<bool> value;  // none: the key is removed
    bool operator==(const SetDefault&) const = default;
};

// `cursor X Y [flags=HEX]`: the whole moment, so omitted flags are 0.
struct SetCursor {
    double x = 0.0;
    double y = 0.0;
    std::uint64_t flags = 0;
    bool operator==(const SetCursor&) const = default;
};

// `fail tap-create|current-event|mouse-event on|off`
struct SetFailure {
    enum class Call { tapCreate, currentEvent, mouseEvent };
    Call call = Call::tapCreate;
    bool failing = false;
    bool operator==(const SetFailure&) const = default;
};

// `log info on|off`
struct SetInfoLogging {
    bool enabled = true;
    bool operator==(const SetInfoLogging&) const = default;
};

// `launch`
struct Launch {
    bool operator==(const Launch&) const = default;
};

// `signal TERM|INT`
struct SendSignal {
    enum class Which { term, interrupt };
    Which which = Which::term;
    bool operator==(const SendSignal&) const = default;
};

// The longest single wait, in seconds (about eleven and a half days). The
// agent's status timer fires every second of it, and every firing is run,
// so a wait costs time in proportion to its length: this one runs in about
// a fifth of a second.
inline constexpr std::uint64_t kLongestWait = 1'000'000;

// `wait SECONDS`: 0 to kLongestWait, rounded to the nearest nanosecond, the
// grain of the simulated clock, so that waits add up exactly.
struct Wait {
    std::chrono::nanoseconds duration{0};
    bool operator==(const Wait&) const = default;
};

// A row of the status menu as a scenario names it: by its number, counted
// from 1, or by one of these names. Which row that is, and whether it can be
// chosen, only the menu as it stands when it is chosen can tell.
enum class RowName { state, description, toggle, settings, quit };
struct RowNameWord {
    const char* word;
    RowName name;
};
inline constexpr RowNameWord kNamedRows[] = {{"state", RowName::state},
                                             {"description", RowName::description},
                                             {"toggle", RowName::toggle},
                                             {"settings", RowName::settings},
                                             {"quit", RowName::quit}};
using MenuRow = std::variant<std::uint64_t, RowName>;

// `menu open|close|ROW`; `quit` is `menu quit`.
struct Menu {
    enum class Action { open, close, choose };
    Action action = Action::open;
    MenuRow row = std::uint64_t{0};  // choose: the row; a number is at least 1
    bool operator==(const Menu&) const = default;
};

// `down|drag|up NAME|sender=ID [button=N] [pid=P]`
struct MouseInput {
    enum class Action { down, drag, up };
    Action action = Action::down;
    std::string device;        // the device's name; empty when given by sender=
    std::uint64_t sender = 0;  // filled in by the front end for a name
    std::int64_t button = 1;
    std::int64_t pid = 0;
    bool operator==(const MouseInput&) const = default;
};

// `tap-timeout` / `tap-user-input`
struct DisableTap {
    enum class Cause { timeout, userInput };
    Cause cause = Cause::timeout;
    bool operator==(const DisableTap&) const = default;
};

// `show` / `show tap` / `show defaults`
struct Show {
    enum class What { status, tap, defaults };
    What what = What::status;
    bool operator==(const Show&) const = default;
};

// `report`: the user runs halvorin-report on the simulated Mac.
struct RunReport {
    bool operator==(const RunReport&) const = default;
};

using Command = std::variant<PlugDevice, UnplugDevice, SetTrust, SetDefault, SetCursor, SetFailure,
                             SetInfoLogging, Launch, SendSignal, Wait, Menu, MouseInput, DisableTap,
                             Show, RunReport, SetPostAccess>;

}  // namespace simulator::scenario
