// The remap filter, the held-button release and the tap lifecycle on
// arbitrary sequences of what devices, the system and the reconciler do.
//
// Each input decodes into actions over four plugged-in devices (two
// CadMice, a trackpad and another maker's mouse) and two senders with no
// device (0 and an ID nothing has): right-button presses, drags and releases
// with any button number and source process, unplugging and plugging back
// (possibly as another kind of device), the system disabling the tap by
// timeout or by user input, the reconciler's moves, the termination
// sequence's, fault switches for the two events the release makes, cursor
// moves and run-loop mode changes. Everything goes through the real tap on
// the simulated window server and the real classifier on the simulated
// registry.
//
// After every action, what reached the applications and the log is
// compared with the engine's model of tests/model/ (the one the agent's
// model runs too), and these hold whatever the model says:
// - every event not converted reaches the applications exactly as it was
//   sent; a converted one differs only in its type and button number; no
//   event is ever dropped;
// - the middle button as the applications see it (other mouse down and up,
//   button 2, posted releases included) is down whenever heldSender is set,
//   and never left down once heldSender is 0, unless the release could not
//   be made (the mouse-event fault) or was dropped (no posting access);
// - no middle release reaches the applications without a middle press
//   before it, and each forgotten holder gets at most one synthetic release;
// - the object ledger holds only the tap and its run-loop source, and the
//   registry no reference of the agent's.
//
// Input, front to back (bytes past the end read as 0), at most kMaxActions:
//   action := A then arguments, by A % 13:
//     0 press, 1 drag, 2 release:  E; sender kSenders[E & 7], button
//                    {1, 1, 2, 0}[(E >> 3) & 3], source process
//                    {0, 0, 1234, the agent's}[(E >> 5) & 3]
//     3 unplug:      D; device D & 3
//     4 plug in:     D; device D & 3, as the other kind of device if D & 4
//     5 tap disabled by timeout, 6 by user input
//     7 reconcile:   R; remapping active if R & 1
//     8 terminate:   remove the tap, then release
//     9 fault:       F; F & 1: mouse event, else current-state event;
//                    on if F & 2
//     10 cursor:     X, Y, M; at (X, Y) with flags M << 16
//     11 mode:       M; the menu's event-tracking mode if M & 1
//     12 trust:      T; the process trusted for Accessibility if T & 1,
//                    posting access granted apart from it if T & 2
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "device/cadmouse_classifier.h"
#include "engine/event_tap.h"
#include "engine/held_button_release.h"
#include "engine/process_state.h"
#include "fuzz/byte_reader.h"
#include "platform/sim/control/appkit.h"
#include "platform/sim/control/faults.h"
#include "platform/sim/control/io_registry.h"
#include "platform/sim/control/journal.h"
#include "platform/sim/control/lifetime.h"
#include "platform/sim/control/object.h"
#include "platform/sim/control/run_loop.h"
#include "platform/sim/control/window_server.h"
#include "simulator/machine/process_start.h"
#include "tests/model/engine_model.h"
#include "tests/support/test_devices.h"

namespace {

using fuzzing::ByteReader;

constexpr std::size_t kMaxActions = 256;
constexpr std::int64_t kOtherProcess = 1234;
constexpr std::uint64_t kUnknownSender = 0x1DEADBEEF;

// ---- The machine -----------------------------------------------------------

using halvorin::testing::EngineModel;
using halvorin::testing::TapState;

struct Device {
    const char* name;
    std::uint64_t sender;
    int depth;
    bool cadMouse;                     // as first plugged in
    sim::PropertyList properties;      // as first plugged in
    sim::PropertyList otherProperties; // the other kind of device
};

const std::vector<Device>& devices() {
    using namespace halvorin::testing;
    static const std::vector<Device> all = {
        {"CadMouse A", 0x1000000A1, 2, true, cadMouse(), spaceMouse()},
        {"CadMouse B", 0x1000000B2, 0, true, cadMouseProWireless(), cadMouse("CadMouse", "SPI")},
        {"trackpad", 0x1000000C3, 3, false, trackpad(), cadMouse("CadMouse Compact", "Bluetooth")},
        {"other mouse", 0x1000000D4, 1, false, otherMakersMouse(), cadMouse("CadMouse Wireless", "Bluetooth")},
    };
    return all;
}

// Event senders by input selector: the devices, no sender, a sender that
// names no entry, and the two CadMice again (they matter most).
std::uint64_t senderFor(std::uint8_t selector) {
    switch (selector & 7) {
    case 4: return 0;
    case 5: return kUnknownSender;
    case 6: return devices()[0].sender;
    case 7: return devices()[1].sender;
    default: return devices()[selector & 3].sender;
    }
}

// ---- The model -------------------------------------------------------------

// Which of the devices are plugged in, and as which kind: what the engine's
// model asks when it needs to know whether a sender is a CadMouse.
struct DeviceStates {
    struct State {
        bool plugged = true;
        bool cadMouse = false;
    } device[4];

    bool isCadMouse(std::uint64_t sender) const {
        for (std::size_t i = 0; i < 4; ++i) {
            if (devices()[i].sender == sender) {
                return device[i].plugged && device[i].cadMouse;
            }
        }
        return false;
    }
};

// ---- Running one input -----------------------------------------------------

struct Run {
    Run() = default;
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    DeviceStates devices;
    // The cursor of this moment.
    double x = 0;
    double y = 0;
    std::uint64_t flags = 0;
    // What the model expects of the current action.
    std::vector<sim::Observation> expected;
    EngineModel model{[this](std::uint64_t sender) { return devices.isCadMouse(sender); }, expected};
    std::vector<std::string> trace;  // the actions so far, for a failure report
    std::size_t journalMark = 0;
    // The middle button as the applications have seen it.
    bool middleDown = false;
    // A holder was forgotten while no release could be made, and the
    // applications have not seen the middle button go up since.
    bool releaseLost = false;
};

std::string describe(const sim::ApplicationEvent& event) {
    char line[200];
    std::snprintf(line, sizeof line, "type %u button %lld sender 0x%llX pid %lld at %g,%g flags 0x%llX%s",
                  event.type, static_cast<long long>(event.button), static_cast<unsigned long long>(event.sender),
                  static_cast<long long>(event.pid), event.x, event.y, static_cast<unsigned long long>(event.flags),
                  event.posted ? " posted" : "");
    return line;
}

[[noreturn]] void fail(const Run& run, const std::string& what) {
    std::fprintf(stderr, "remap_filter_fuzzer: %s\nActions:\n", what.c_str());
    for (const std::string& line : run.trace) {
        std::fprintf(stderr, "  %s\n", line.c_str());
    }
    std::fprintf(stderr, "What the last action caused:\n");
    const auto& entries = sim::Journal::instance().entries();
    for (std::size_t i = run.journalMark; i < entries.size(); ++i) {
        const sim::Observation& entry = entries[i];
        if (entry.what == sim::Observation::What::logMessage) {
            std::fprintf(stderr, "  log [%s] %s\n", entry.category.c_str(), entry.text.c_str());
        } else if (entry.what == sim::Observation::What::applicationEvent) {
            std::fprintf(stderr, "  app %s\n", describe(entry.event).c_str());
        } else {
            std::fprintf(stderr, "  other observation %d\n", static_cast<int>(entry.what));
        }
    }
    std::fprintf(stderr, "Model expected:\n");
    for (const sim::Observation& e : run.expected) {
        const bool isLog = e.what == sim::Observation::What::logMessage;
        std::fprintf(stderr, "  %s %s\n", isLog ? "log" : "app", isLog ? e.text.c_str() : describe(e.event).c_str());
    }
    std::fprintf(stderr, "heldSender 0x%llX, model 0x%llX; ledger: %s\n",
                 static_cast<unsigned long long>(halvorin::heldSender),
                 static_cast<unsigned long long>(run.model.held()), sim::Ledger::instance().describe().c_str());
    std::abort();
}

bool same(const sim::ApplicationEvent& a, const sim::ApplicationEvent& b) {
    // Positions and flags are copied, never computed: exact comparison.
    return a.type == b.type && a.button == b.button && a.sender == b.sender && a.pid == b.pid && a.x == b.x &&
           a.y == b.y && a.flags == b.flags && a.posted == b.posted;
}

std::uint32_t convertedType(std::uint32_t type) {
    switch (type) {
    case 3: return 25;
    case 4: return 26;
    case 7: return 27;
    default: return 0;
    }
}

// The checks after one action. `sent` is the device event of the action,
// if it was one; `heldBefore` is heldSender before the action.
void check(Run& run, const sim::ApplicationEvent* sent, std::uint64_t heldBefore) {
    const auto& entries = sim::Journal::instance().entries();
    std::vector<const sim::Observation*> caused;
    for (std::size_t i = run.journalMark; i < entries.size(); ++i) {
        caused.push_back(&entries[i]);
    }

    // What the applications see, model or no model.
    std::size_t deviceEvents = 0;
    std::size_t postedReleases = 0;
    for (const sim::Observation* entry : caused) {
        if (entry->what == sim::Observation::What::logMessage) {
            if (entry->category != "mapping") {
                fail(run, "a message in category " + entry->category);
            }
            continue;
        }
        if (entry->what != sim::Observation::What::applicationEvent) {
            fail(run, "an observation that is neither an event nor a message");
        }
        const sim::ApplicationEvent& got = entry->event;
        if (got.posted) {
            if (got.type != 26 || got.button != 2) {
                fail(run, "a posted event that is not a middle release: " + describe(got));
            }
            ++postedReleases;
        } else {
            ++deviceEvents;
            if (sent == nullptr) {
                fail(run, "a device event reached the applications though none was sent");
            }
            sim::ApplicationEvent asConverted = *sent;
            asConverted.type = convertedType(sent->type);
            asConverted.button = 2;
            const bool mayConvert = sent->sender != 0 && sent->button == 1 && sent->pid == 0;
            if (!same(got, *sent) && !(mayConvert && same(got, asConverted))) {
                fail(run, "sent " + describe(*sent) + ", the applications got " + describe(got));
            }
        }
        if (got.button == 2 && got.type == 25) {
            run.middleDown = true;
        } else if (got.button == 2 && got.type == 26) {
            if (!run.middleDown) {
                fail(run, "a middle release reached the applications with no middle press before it");
            }
            run.middleDown = false;
            run.releaseLost = false;
        } else if (got.button == 2 && got.type == 27 && !run.middleDown) {
            fail(run, "a middle drag reached the applications with the middle button up");
        }
    }
    if (deviceEvents != (sent != nullptr ? 1u : 0u)) {
        fail(run, "an event was dropped or duplicated");
    }
    if (postedReleases > 1) {
        fail(run, "more than one synthetic release in one action");
    }
    if (postedReleases == 1 && (heldBefore == 0 || halvorin::heldSender != 0)) {
        fail(run, "a synthetic release without a holder being forgotten");
    }
    if (heldBefore != 0 && halvorin::heldSender == 0 && run.middleDown && postedReleases == 0) {
        // Forgotten with no release: only the mouse-event fault excuses it,
        // or a release the system dropped for want of posting access.
        if (!sim::faultActive(sim::Fault::mouseEvent) && sim::mayPostEvents()) {
            fail(run, "a holder was forgotten without a release");
        }
        run.releaseLost = true;
    }
    if (halvorin::heldSender != 0 && !run.middleDown) {
        fail(run, "heldSender is set but the applications see the middle button up");
    }
    if (halvorin::heldSender == 0 && run.middleDown && !run.releaseLost) {
        fail(run, "the middle button is left down with no holder");
    }

    // The model's account, exactly.
    if (halvorin::heldSender != run.model.held()) {
        fail(run, "heldSender differs from the model's holder");
    }
    if (caused.size() != run.expected.size()) {
        fail(run, "the action caused a different number of observations than the model expects");
    }
    for (std::size_t i = 0; i < caused.size(); ++i) {
        const sim::Observation& want = run.expected[i];
        const sim::Observation& got = *caused[i];
        const bool isLog = got.what == sim::Observation::What::logMessage;
        const bool wantLog = want.what == sim::Observation::What::logMessage;
        if (isLog != wantLog || (isLog && got.text != want.text) || (!isLog && !same(got.event, want.event))) {
            fail(run, "observation " + std::to_string(i) + " differs from the model's");
        }
    }
    const bool tapExists = run.model.tap() != TapState::absent;
    const bool tapActive = run.model.tap() == TapState::enabled;
    if (halvorin::isEventTapActive() != tapActive || (halvorin::eventTap != nullptr) != tapExists) {
        fail(run, "the tap's state differs from the model's");
    }
    if (sim::totalCallbackCalls() != run.model.callbackCalls()) {
        fail(run, "the tap callback was called a different number of times than the model expects");
    }

    // Nothing kept but the tap and its source.
    const sim::Ledger& ledger = sim::Ledger::instance();
    const std::size_t kept = tapExists ? 1 : 0;
    if (ledger.outstanding() != 2 * kept || ledger.outstanding(sim::Kind::tap) != kept ||
        ledger.outstanding(sim::Kind::runLoopSource) != kept || ledger.overReleased() != 0 ||
        ledger.autoreleasedWithoutPool() != 0 || ledger.poolDepth() != 0) {
        fail(run, "the ledger holds more than the tap and its source, or counted a fault");
    }
    if (sim::liveTapCount() != kept) {
        fail(run, "the window server has a different number of taps");
    }
    if (sim::tapsReleasedWithoutInvalidation() != 0) {
        fail(run, "a tap was released without being invalidated");
    }
    if (sim::outstandingReferences() != 0 || sim::overReleases() != 0 || sim::staleHandleUses() != 0) {
        fail(run, "registry references held, over-released or used stale");
    }
    if (sim::Journal::instance().lostLogMessages() != 0) {
        fail(run, "log messages were lost");
    }
    run.journalMark = entries.size();
    run.expected.clear();
}

// A fresh machine and a fresh agent process: the devices plugged in, the
// tap installed, nothing held.
void startProcess(Run& run) {
    sim::bootMachine();
    simulator::machine::startEngineProcess();
    // Trusted, as the reconciler requires before it installs the tap: an
    // untrusted process gets no HID-level tap.
    sim::setTrusted(true);

    for (std::size_t i = 0; i < 4; ++i) {
        const Device& device = devices()[i];
        std::string error;
        if (sim::plugDevice({device.sender, device.depth, device.properties}, &error) != device.sender) {
            std::fprintf(stderr, "remap_filter_fuzzer: cannot plug in %s: %s\n", device.name, error.c_str());
            std::abort();
        }
        run.devices.device[i].cadMouse = device.cadMouse;
    }
    run.trace.push_back("reconcile, remapping active");
    run.model.reconcile(true);
    sim::RunLoop::callout([] { halvorin::installEventTap(); });
    check(run, nullptr, 0);
}

void reconcile(bool active) {
    // As the status timer does it, inside its own callout.
    sim::RunLoop::callout([active] {
        if (!active && halvorin::eventTap != nullptr) {
            halvorin::releaseHeldMiddleButton();
            halvorin::removeEventTap();
        }
        if (halvorin::heldSender != 0 && !halvorin::isCadMouseSender(halvorin::heldSender)) {
            halvorin::releaseHeldMiddleButton();
        }
        if (active && halvorin::eventTap == nullptr) {
            halvorin::installEventTap();
        }
    });
}

void step(Run& run, ByteReader& in) {
    EngineModel& model = run.model;
    const std::uint64_t heldBefore = halvorin::heldSender;
    const std::uint8_t action = in.byte() % 13;
    char line[160];
    switch (action) {
    case 0:
    case 1:
    case 2: {
        const std::uint32_t types[] = {3, 7, 4};
        const char* const names[] = {"press", "drag", "release"};
        const std::uint8_t e = in.byte();
        const std::uint32_t type = types[action];
        const std::uint64_t sender = senderFor(e);
        const std::int64_t buttons[] = {1, 1, 2, 0};
        const std::int64_t pids[] = {0, 0, kOtherProcess, sim::agentProcessID()};
        const std::int64_t button = buttons[(e >> 3) & 3];
        const std::int64_t pid = pids[(e >> 5) & 3];
        std::snprintf(line, sizeof line, "%s from 0x%llX, button %lld, process %lld", names[action],
                      static_cast<unsigned long long>(sender), static_cast<long long>(button),
                      static_cast<long long>(pid));
        run.trace.push_back(line);
        const sim::ApplicationEvent sent{type, button, sender, pid, run.x, run.y, run.flags, false};
        model.deliver(type, sender, button, pid);
        sim::deliverDeviceEvent(type, sender, button, pid);
        check(run, &sent, heldBefore);
        return;
    }
    case 3: {
        const std::size_t d = in.byte() & 3;
        run.trace.push_back(std::string("unplug ") + devices()[d].name);
        sim::unplugDevice(devices()[d].sender);
        run.devices.device[d].plugged = false;
        break;
    }
    case 4: {
        const std::uint8_t arg = in.byte();
        const std::size_t d = arg & 3;
        const bool otherKind = (arg & 4) != 0;
        const Device& device = devices()[d];
        run.trace.push_back(std::string("plug in ") + device.name + (otherKind ? " as the other kind" : ""));
        const std::uint64_t plugged =
            sim::plugDevice({device.sender, device.depth, otherKind ? device.otherProperties : device.properties});
        // A device that is still plugged in cannot be plugged in again.
        if ((plugged != 0) == run.devices.device[d].plugged) {
            fail(run, "plugging in did not do what the registry promises");
        }
        if (plugged != 0) {
            run.devices.device[d].plugged = true;
            run.devices.device[d].cadMouse = device.cadMouse != otherKind;
        }
        break;
    }
    case 5:
    case 6: {
        const bool timeout = action == 5;
        run.trace.push_back(timeout ? "tap disabled by timeout" : "tap disabled by user input");
        model.disable(timeout);
        sim::disableTaps(timeout ? mac::kCGEventTapDisabledByTimeout : mac::kCGEventTapDisabledByUserInput);
        break;
    }
    case 7: {
        const bool active = (in.byte() & 1) != 0;
        run.trace.push_back(active ? "reconcile, remapping active" : "reconcile, remapping off");
        model.reconcile(active);
        reconcile(active);
        break;
    }
    case 8:
        run.trace.push_back("terminate: remove the tap, then release");
        model.terminate();
        halvorin::removeEventTap();
        halvorin::releaseHeldMiddleButton();
        break;
    case 9: {
        const std::uint8_t arg = in.byte();
        const bool mouseEvent = (arg & 1) != 0;
        const bool on = (arg & 2) != 0;
        run.trace.push_back(std::string(mouseEvent ? "mouse-event" : "current-event") + " fault " + (on ? "on" : "off"));
        if (mouseEvent) {
            model.setMouseEventFails(on);
        } else {
            model.setCurrentEventFails(on);
        }
        sim::setFault(mouseEvent ? sim::Fault::mouseEvent : sim::Fault::currentEvent, on);
        break;
    }
    case 10: {
        run.x = in.byte();
        run.y = in.byte() + 0.5;
        run.flags = std::uint64_t{in.byte()} << 16;
        std::snprintf(line, sizeof line, "cursor to %g,%g flags 0x%llX", run.x, run.y,
                      static_cast<unsigned long long>(run.flags));
        run.trace.push_back(line);
        model.setCursor(run.x, run.y, run.flags);
        sim::setCursor(run.x, run.y, run.flags);
        break;
    }
    case 11: {
        const bool tracking = (in.byte() & 1) != 0;
        run.trace.push_back(tracking ? "menu opens (event-tracking mode)" : "menu closes (default mode)");
        // The tap is served in the common modes: nothing changes for it.
        sim::RunLoop::main().setCurrentMode(tracking ? sim::Mode::eventTracking : sim::Mode::defaultMode);
        break;
    }
    default: {
        // What the tap does on a timeout, and whether a tap can be made,
        // depend on it; the reconciler's own reading of it is action 7's.
        // Posting access follows it unless a PostEvent grant of its own
        // lets the release through whatever the trust.
        const std::uint8_t t = in.byte();
        const bool trusted = (t & 1) != 0;
        const bool postEvent = (t & 2) != 0;
        run.trace.push_back(std::string(trusted ? "trust granted" : "trust revoked") +
                            (postEvent ? ", PostEvent granted" : ""));
        model.setTrusted(trusted);
        model.setPostAccess(postEvent ? EngineModel::PostAccess::granted : EngineModel::PostAccess::followsTrust);
        sim::setTrusted(trusted);
        sim::setPostEventAccess(postEvent ? sim::PostEventAccess::granted : sim::PostEventAccess::followsTrust);
        break;
    }
    }
    check(run, nullptr, heldBefore);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Run run;
    startProcess(run);
    ByteReader in(data, size);
    for (std::size_t i = 0; i < kMaxActions && !in.atEnd(); ++i) {
        step(run, in);
    }
    // However it ended, the termination sequence leaves no button held and
    // nothing behind.
    run.trace.push_back("end of input: terminate");
    const std::uint64_t heldBefore = halvorin::heldSender;
    run.model.terminate();
    halvorin::removeEventTap();
    halvorin::releaseHeldMiddleButton();
    check(run, nullptr, heldBefore);
    if (sim::Ledger::instance().outstanding() != 0) {
        fail(run, "objects left after the tap was removed");
    }
    return 0;
}
