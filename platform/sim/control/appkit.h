// The outside world's hold on the simulated AppKit: what a user, another
// program or the machine does to the agent's process (trust it, edit its
// defaults, open its menu and choose a row, drive its main loop), and what a
// test or the simulator can see of it (the status item and its menu, the
// stored defaults, how often trust was asked).
//
// The simulated process ends by exception, since a real one ends inside
// `terminate:` and never returns: the harness that launched it catches
// ProcessExit (the agent terminated) or MachineStopped (the outside world had
// nothing more to do while the agent was still running).
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "agent/appkit_services.h"
#include "platform/sim/control/defaults_file.h"

namespace sim {

// --- The process and its main loop --------------------------------------------

// Thrown by `terminate:` once applicationWillTerminate has run and the exit
// has been journalled.
struct ProcessExit {
    int status;
};
// Thrown by `run` when the main-loop driver reports that the world has
// nothing more to do.
struct MachineStopped {};

// One step of the outside world per call (a scenario command, a wait);
// returns false when there is nothing more. `run` calls it over and over
// after the launch. It belongs to the machine and stays across processes
// (none on a machine that has just booted); an empty function makes `run`
// stop at once after the launch.
void setMainLoopDriver(std::function<bool()> driver);

// The activation policy the process set, or -1 before it set one.
long activationPolicy();

// Sends `action` to a target as a menu row would, inside one run-loop
// callout. A delegate target receives toggleEnabled/openPermissions/
// checkStatus; the application receives terminate. A row without a target
// sends its action up the responder chain: terminate to the application,
// the delegate's actions to the delegate. Anything else is not understood
// by the receiver and does nothing.
enum class ActionTarget { none, delegate, application };
void dispatchAction(mac::Selector action, ActionTarget target, mac::NSObjectRef sender);

// --- The status item and its menu ----------------------------------------------

struct StatusSnapshot {
    // Whether the process has an item in the status bar.
    bool present = false;
    double length = 0.0;
    mac::NSImageRef image = nullptr;  // borrowed; null when none is set
    bool hasToolTip = false;
    std::string toolTip;
    bool hasLabel = false;
    std::string label;
    bool hasMenu = false;
    struct Row {
        bool separator = false;
        std::string title;
        std::string keyEquivalent;
        bool hidden = false;
        mac::Selector action = mac::Selector::none;
        ActionTarget target = ActionTarget::none;
    };
    std::vector<Row> rows;
};
StatusSnapshot statusSnapshot();

// The user clicks the status item: its menu opens and the main run loop
// tracks it in the event-tracking mode until it closes. False, and nothing
// happens, when there is no status item with a menu.
bool openMenu();
// The menu closes; the run loop returns to its default mode.
void closeMenu();
bool menuIsOpen();

// The user chooses row `row` (1-based) of the status menu. Choosing closes an
// open menu, then the row's action goes to its target inside one run-loop
// callout. Separators and rows without an action do nothing. False, and
// nothing happens, when the row is hidden or there is no such row.
bool chooseMenuRow(int row);

// --- Accessibility trust ------------------------------------------------------

// Whether the agent's process is trusted; machine-wide, default false. An
// untrusted process cannot create an event tap at the HID level.
void setTrusted(bool trusted);
bool trusted();
// Trust queries (AXIsProcessTrusted and AXIsProcessTrustedWithOptions) made
// by the current process.
std::size_t trustQueries();

// --- User defaults -------------------------------------------------------------

// What became of a defaults file when the store took it up.
struct DefaultsFileUse {
    // The file cannot be used at all (not a regular file, unreadable, too
    // large): the message that says why. Nothing changed.
    std::optional<std::string> refused;
    // It reads but does not parse: it reads as empty, and the first write
    // keeps it aside as `keptAs`, so that nothing the user had is lost.
    std::optional<sim::disk::DefaultsFileDamage> damage;
    std::string keptAs;
};

// Keeps the defaults in FILE from now on (control/defaults_file.h has the
// format): its contents replace the store in memory, and every write
// rewrites it atomically. A missing file reads as empty and is created at
// the first write. A file refused leaves the store as it was.
DefaultsFileUse useDefaultsFile(const std::string& path);
// The write to the file that failed since the last call ("cannot write
// FILE: REASON"), if one did; a file that would be larger than a run reads
// back (sim::disk::kMaximumDefaultsFileSize) is not written, and fails so too.
// What the agent wrote stays in memory, as on a Mac; what setDefault wrote
// does not.
std::optional<std::string> takeDefaultsWriteFailure();
// Back to an empty store in memory with no file behind it.
void useInMemoryDefaults();
// Another program changes a stored value: true, false, or absent (nullopt).
// The key must be one the file can hold (sim::disk::unstorableDefaultsKey): any
// other throws std::invalid_argument. When the write to the file fails, the
// store is left as it was (takeDefaultsWriteFailure says why).
void setDefault(const std::string& key, std::optional<bool> value);
std::map<std::string, bool> defaultsSnapshot();

}  // namespace sim
