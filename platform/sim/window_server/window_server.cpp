#include "platform/sim/control/window_server.h"

#include <cstdio>
#include <cstdlib>

#include "platform/sim/window_server/event_tap_port.h"
#include "platform/sim/window_server/window_server_calls.h"
#include "platform/sim/control/journal.h"
#include "platform/sim/runtime/machine_state.h"
#include "platform/sim/control/quartz_event.h"
#include "platform/sim/control/run_loop.h"

namespace sim {

namespace {

// One callback call as a callout of the main run loop. The work is passed
// by one pointer so that the callout's function object needs no heap.
mac::CGEventRef callTap(Tap* tap, mac::CGEventType type, mac::CGEventRef event) {
    struct Call {
        Tap* tap;
        mac::CGEventType type;
        mac::CGEventRef event;
        mac::CGEventRef result;
    } call{tap, type, event, nullptr};
    Call* work = &call;
    tap->countCall();
    ++processState().tapCallbacks;
    RunLoop::callout([work] {
        work->result = work->tap->callback()(reinterpret_cast<mac::CGEventTapProxy>(work->tap),
                                             work->type, work->event, work->tap->userInfo());
    });
    return call.result;
}

// The taps at `from` and after it, each kept alive for the walk by the
// window server: a callback may remove its own tap or another one.
struct TapWalk {
    explicit TapWalk(mac::CGEventTapLocation from) {
        const TapList& list = liveTaps();
        for (std::size_t i = 0; i < list.count; ++i) {
            if (list.taps[i]->location() >= from) {
                list.taps[i]->retainForPlatform();
                taps[count++] = list.taps[i];
            }
        }
    }
    ~TapWalk() {
        for (std::size_t i = 0; i < count; ++i) {
            taps[i]->releaseForPlatform();
        }
    }
    TapWalk(const TapWalk&) = delete;
    TapWalk& operator=(const TapWalk&) = delete;

    Tap* taps[kMaxTaps];
    std::size_t count = 0;
};

bool servedNow(const Tap* tap) {
    return tap->source() != nullptr && RunLoop::main().isScheduledInCurrentMode(tap->source());
}

// Takes the window server's reference to `event`, runs it through the taps
// from `location` on, and hands what is left to the applications.
void enterStream(Event* event, mac::CGEventTapLocation location, bool posted) {
    {
        TapWalk walk(location);
        for (std::size_t i = 0; i < walk.count && event != nullptr; ++i) {
            Tap* tap = walk.taps[i];
            // An unserved tap is passed over here; the real window server
            // would hold the event until it gave up on the tap.
            if (!tap->enabled() || !tap->receives(event->state().type) || !servedNow(tap)) {
                continue;
            }
            const mac::CGEventRef returned = callTap(tap, event->state().type, eventHandle(event));
            if (tap->listenOnly() || returned == eventHandle(event)) {
                continue;
            }
            // Dropped, or replaced by a new event that is now ours.
            event->release();
            event = returned == nullptr ? nullptr : eventFrom(returned);
        }
    }
    if (event == nullptr) {
        return;
    }
    ApplicationEvent received;
    received.type = event->state().type;
    received.button = event->field(mac::kCGMouseEventButtonNumber);
    received.sender = static_cast<std::uint64_t>(event->field(mac::kEventFieldSenderID));
    received.pid = event->field(mac::kCGEventSourceUnixProcessID);
    received.x = event->state().location.x;
    received.y = event->state().location.y;
    received.flags = event->state().flags;
    received.posted = posted;
    Journal::instance().recordApplicationEvent(received);
    event->release();
}

// The live tap behind a handle, or null. The handle is compared before it
// is looked at: it may name a tap long gone.
Tap* liveTap(const void* handle) {
    const TapList& list = liveTaps();
    for (std::size_t i = 0; i < list.count; ++i) {
        if (static_cast<const void*>(static_cast<Object*>(list.taps[i])) == handle) {
            return list.taps[i];
        }
    }
    return nullptr;
}

}  // namespace

void setCursor(double x, double y, std::uint64_t flags) {
    machineState().cursor = {x, y};
    machineState().cursorFlags = flags;
}

mac::CGPoint cursorPosition() { return machineState().cursor; }

std::uint64_t cursorFlags() { return machineState().cursorFlags; }

void setPostEventAccess(PostEventAccess access) { machineState().postEventAccess = access; }

PostEventAccess postEventAccess() { return machineState().postEventAccess; }

bool mayPostEvents() {
    switch (machineState().postEventAccess) {
    case PostEventAccess::granted: return true;
    case PostEventAccess::refused: return false;
    case PostEventAccess::followsTrust: break;
    }
    return machineState().trusted;
}

mac::CGEventRef newDeviceEvent(std::uint32_t type, std::uint64_t sender, std::int64_t button,
                               std::int64_t pid) {
    auto* event = new Event;
    event->state().type = type;
    event->state().location = cursorPosition();
    event->state().flags = cursorFlags();
    event->setField(mac::kCGMouseEventButtonNumber, button);
    event->setField(mac::kCGEventSourceUnixProcessID, pid);
    event->setField(mac::kEventFieldSenderID, static_cast<std::int64_t>(sender));
    return eventHandle(event);
}

void deliverDeviceEvent(std::uint32_t type, std::uint64_t sender, std::int64_t button,
                        std::int64_t pid) {
    enterStream(eventFrom(newDeviceEvent(type, sender, button, pid)), mac::kCGHIDEventTap, false);
}

void disableTaps(std::uint32_t notification) {
    if (notification != mac::kCGEventTapDisabledByTimeout &&
        notification != mac::kCGEventTapDisabledByUserInput) {
        std::fprintf(stderr, "halvorin-sim: 0x%X is not a tap-disabled notification\n", notification);
        std::abort();
    }
    TapWalk walk(mac::kCGHIDEventTap);
    for (std::size_t i = 0; i < walk.count; ++i) {
        Tap* tap = walk.taps[i];
        if (!tap->enabled()) {
            continue;
        }
        tap->setEnabled(false);
        // The notification waits on the tap's port until its run loop takes
        // it; a tap with no scheduled source never hears of it.
        if (tap->source() == nullptr || !RunLoop::main().isScheduled(tap->source())) {
            continue;
        }
        auto* note = new Event;
        note->state().type = notification;
        note->state().location = cursorPosition();
        note->state().flags = cursorFlags();
        const mac::CGEventRef returned = callTap(tap, notification, eventHandle(note));
        if (returned != nullptr && returned != eventHandle(note)) {
            mac::CFRelease(returned);
        }
        note->release();
    }
}

TapState tapState() {
    const TapList& list = liveTaps();
    for (std::size_t i = 0; i < list.count; ++i) {
        if (list.taps[i]->location() == mac::kCGHIDEventTap) {
            return list.taps[i]->enabled() ? TapState::enabled : TapState::disabled;
        }
    }
    return TapState::absent;
}

std::size_t liveTapCount() { return liveTaps().count; }

std::size_t callbackCalls(mac::CFMachPortRef tap) {
    const Tap* port = liveTap(tap);
    return port != nullptr ? port->calls() : 0;
}

std::size_t totalCallbackCalls() { return processState().tapCallbacks; }

std::size_t tapsReleasedWithoutInvalidation() { return machineState().tapsReleasedValid; }

void postEvent(mac::CGEventTapLocation location, const Event& event) {
    if (!mayPostEvents()) {
        // Dropped by the system; the poster cannot tell.
        return;
    }
    // The stream gets a copy: what taps do to it does not reach the poster's
    // event, which stays the poster's to release.
    enterStream(new Event(event.state()), location, true);
}

}  // namespace sim
