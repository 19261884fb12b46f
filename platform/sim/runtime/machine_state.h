// Everything the simulated macOS keeps, gathered in two structs by how long
// it lives, so that no service holds state of its own that a harness must
// remember to put back:
//
// - MachineState: what belongs to the machine and outlives any process of
//   the agent: the devices in the registry, trust, the cursor, the stored
//   defaults, the fault switches, the clock, the main-loop driver, and what
//   the outside world has observed. sim::bootMachine makes it new.
// - ProcessState: the bookkeeping of the one agent process: its
//   application object, status items, open menu, taps, run-loop
//   registrations and counters. sim::endProcess makes it new, after which
//   the process's objects themselves are reclaimed (lifetime.h).
//
// The objects handed to the agent are not here: they live in sim::Ledger,
// which reclaims a process's objects when it ends. Nor are the immortal
// objects every process shares (constant strings, log handles, the shared
// application-wide singletons such as the status bar or the workspace):
// like the system's own, they are made once and stay.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "device/io_kit.h"
#include "engine/quartz_event_services.h"
#include "platform/sim/window_server/event_tap_port.h"
#include "platform/sim/control/faults.h"
#include "platform/sim/control/journal.h"
#include "platform/sim/control/run_loop.h"
#include "platform/sim/control/window_server.h"

namespace sim {

class Application;
class SharedProperties;
class StatusItem;
struct GraphicsContext;

// One entry of the I/O registry.
struct RegistryEntry {
    std::uint64_t id = 0;
    // The entry's class followed by the classes it derives from.
    const std::vector<std::string>* classes = nullptr;
    mac::io_object_t parent = mac::IO_OBJECT_NULL;  // in the IOService plane
    // Made once when the device is plugged in; every property copy shares
    // them. Null for an entry without properties.
    std::shared_ptr<const SharedProperties> properties;
    // Derives from IOService, so that a lookup by matching can find it.
    bool service = false;
    // In the registry; an entry taken out lingers only while referenced.
    bool attached = true;
    // References the agent process holds.
    std::size_t references = 0;
    // IORegistryEntryCreateCFProperties calls on it; kept with the entry, so
    // that what is counted goes when the entry does.
    std::size_t copies = 0;
};

// The I/O registry (io_registry.cpp), and what the agent did with it.
struct Registry {
    // Hashed: a press walks up to 12 entries and looks each up several
    // times. Nothing depends on their order.
    std::unordered_map<mac::io_object_t, RegistryEntry> entries;  // by handle name
    std::unordered_map<std::uint64_t, mac::io_object_t> attachedByID;
    std::map<std::uint64_t, std::vector<mac::io_object_t>> devices;  // sender -> chain, upward
    // The attached entries below each entry in the IOService plane, by
    // parent handle, in ascending order of ID: a survey asks every entry of
    // a chain for its children, which a scan of all entries would make
    // quadratic in the registry's size.
    std::unordered_map<mac::io_object_t, std::set<std::pair<std::uint64_t, mac::io_object_t>>> children;
    // IDs given explicitly (a device's sender, a machine entry's) at or above
    // nextID, which fresh IDs have yet to skip. Fresh IDs only count up, so
    // nothing below nextID needs remembering: over any number of plugs and
    // unplugs this holds only the explicit IDs still ahead.
    std::set<std::uint64_t> givenAhead;
    // The class lists of the machine's own entries; a deque, so that the
    // entries' pointers into it stay valid as it grows.
    std::deque<std::vector<std::string>> machineClasses;
    // What each iterator the process holds has yet to hand out, by the
    // iterator's handle. The iterator itself is an entry of `entries`, of no
    // ID and in no plane, so that it is counted and given up as any other
    // object of the registry is.
    std::unordered_map<mac::io_object_t, std::deque<mac::io_object_t>> iterators;
    mac::io_object_t nextName = 1;
    // Entries take fresh IDs counting up from here, skipping every ID used
    // since the machine booted; a device plugged in without a sender ID of
    // its own takes one too. Far above the fresh IDs halvorin-sim gives its
    // devices.
    static constexpr std::uint64_t kFirstEntryID = 0x200000000;
    std::uint64_t nextID = kFirstEntryID;
    std::size_t calls = 0;
    // Entries looked at to answer the calls that search (sim::entriesExamined).
    std::size_t examined = 0;
    std::size_t copies = 0;
    std::size_t overReleases = 0;
    std::size_t staleUses = 0;
};

// The user defaults (user_defaults.cpp): in memory, and kept in a file when
// one is attached.
// A value as a defaults domain of its own holds it; strings as their UTF-16
// text.
using DefaultsDomainValue = std::variant<bool, long long, double, std::u16string>;

struct DefaultsStore {
    std::map<std::string, bool> values;
    // The domains of their own, by name: in memory only, never in the file.
    std::map<std::string, std::map<std::string, DefaultsDomainValue>> domains;
    std::optional<std::string> path;
    // The file read when it was attached was damaged: the first write keeps
    // it aside rather than overwrite what the user may want back.
    bool keepDamaged = false;
    // The last write to the file that failed, until someone takes it.
    std::optional<std::string> writeFailure;
};

struct MachineState {
    // The window server: the cursor position and modifier flags of this
    // moment.
    mac::CGPoint cursor{0.0, 0.0};
    std::uint64_t cursorFlags = 0;
    std::array<bool, static_cast<std::size_t>(Fault::count_)> faults{};
    // Whether the agent's process is trusted for Accessibility.
    bool trusted = false;
    // Whether what it posts enters the event stream (window_server.h).
    PostEventAccess postEventAccess = PostEventAccess::followsTrust;
    // Whether informational log messages are recorded.
    bool infoLogging = true;
    Registry registry;
    DefaultsStore defaults;
    // Whole nanoseconds since the machine booted (run_loop.h).
    Ticks clock = 0;
    // The outside world's turn in the agent's main loop (control/appkit.h).
    std::function<bool()> mainLoopDriver;
    Journal journal;
    // Taps released while still valid, by any process since the boot
    // (window_server.h).
    std::size_t tapsReleasedValid = 0;
};

struct ProcessState {
    // The application object, once the process asked for it. It keeps the
    // one reference made at its creation for the life of the process.
    Application* application = nullptr;
    // The process's items in the status bar, oldest first; not references.
    std::vector<StatusItem*> statusItems;
    bool menuOpen = false;
    // AXIsProcessTrusted and AXIsProcessTrustedWithOptions calls.
    std::size_t trustQueries = 0;
    // os_log_info calls, whether recorded or not.
    std::size_t infoMessageCalls = 0;
    // The taps that exist and are not invalidated, in delivery order.
    TapList taps{};
    std::size_t tapCallbacks = 0;
    // The main run loop's mode and registrations (its clock is the
    // machine's).
    RunLoop mainRunLoop;
    // The current graphics contexts, innermost last.
    std::vector<GraphicsContext*> graphicsContexts;
};

// Made at first use and never destroyed: objects of the simulated machine
// may outlive static destruction at exit. Like the rest of the simulated
// machine, used from one thread at a time.
MachineState& machineState();
ProcessState& processState();

}  // namespace sim
