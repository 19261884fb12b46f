#include "platform/sim/window_server/event_tap_port.h"

#include <cstdio>
#include <cstdlib>

#include "platform/sim/control/appkit.h"
#include "platform/sim/control/faults.h"
#include "platform/sim/machine/machine_state.h"
#include "platform/sim/control/run_loop.h"

namespace sim {

namespace {

TapList& tapList() { return processState().taps; }

void insertTap(Tap* tap, mac::CGEventTapPlacement placement) {
    TapList& list = tapList();
    std::size_t at = 0;
    // Past every tap of an earlier location, and for a tail append past
    // every tap of the same one too.
    while (at < list.count &&
           (list.taps[at]->location() < tap->location() ||
            (placement == kTailAppendEventTap && list.taps[at]->location() == tap->location()))) {
        ++at;
    }
    for (std::size_t i = list.count; i > at; --i) {
        list.taps[i] = list.taps[i - 1];
    }
    list.taps[at] = tap;
    ++list.count;
}

void removeTap(const Tap* tap) {
    TapList& list = tapList();
    for (std::size_t i = 0; i < list.count; ++i) {
        if (list.taps[i] == tap) {
            for (std::size_t j = i + 1; j < list.count; ++j) {
                list.taps[j - 1] = list.taps[j];
            }
            --list.count;
            return;
        }
    }
}

// The one main run loop's handle; it is never retained or released.
class RunLoopHandle final : public Object {
public:
    RunLoopHandle() : Object(Kind::other) { makeImmortal(); }
};

RunLoopHandle* mainRunLoopHandle() {
    static RunLoopHandle* handle = new RunLoopHandle;
    return handle;
}

}  // namespace

const TapList& liveTaps() { return tapList(); }

Tap::~Tap() {
    // A tap dies once it is invalidated (it has let go of its source then)
    // and nothing holds it any more, or when its process is reclaimed.
    removeTap(this);
}

void Tap::processReferencesGone() {
    if (!invalidated_ && !releasedValid_) {
        releasedValid_ = true;
        ++machineState().tapsReleasedValid;
    }
}

void Tap::invalidate() {
    if (invalidated_) {
        return;
    }
    invalidated_ = true;
    removeTap(this);
    // The port table's reference may be the tap's last one: keep the tap
    // alive until this call is done.
    retainForPlatform();
    if (TapSource* source = source_) {
        source_ = nullptr;
        RunLoop::main().removeSource(source);
        // The port's reference to its source; the source's to the port goes
        // when the source does.
        source->releaseForPlatform();
    }
    releaseForPlatform();  // the port table's
    releaseForPlatform();  // this call's
}

TapSource::TapSource(Tap* tap) : Object(Kind::runLoopSource), tap_(tap) {
    tap->retainForPlatform();
    // The port's reference to it, beside the creator's.
    retainForPlatform();
    tap->source_ = this;
}

TapSource::~TapSource() {
    if (Ledger::instance().reclaiming() || tap_ == nullptr) {
        return;
    }
    if (tap_->source_ == this) {
        tap_->source_ = nullptr;
    }
    tap_->releaseForPlatform();
}

}  // namespace sim

namespace mac {

CFMachPortRef CGEventTapCreate(CGEventTapLocation location, CGEventTapPlacement placement,
                               CGEventTapOptions options, CGEventMask eventsOfInterest,
                               CGEventTapCallBack callback, void* userInfo) {
    if (sim::faultActive(sim::Fault::tapCreate) || callback == nullptr ||
        location > sim::kAnnotatedSessionEventTap || placement > sim::kTailAppendEventTap ||
        options > sim::kEventTapOptionListenOnly || sim::liveTaps().count == sim::kMaxTaps) {
        return nullptr;
    }
    // Where HID events enter the window server, a tap is only for a process
    // the user has trusted for Accessibility (or for root, which the agent
    // never is): anyone else gets null, nothing made, as from the real call.
    if (location == mac::kCGHIDEventTap && !sim::trusted()) {
        return nullptr;
    }
    auto* tap = new sim::Tap(location, options, eventsOfInterest, callback, userInfo);
    // The port table's reference, until the tap is invalidated.
    tap->retainForPlatform();
    sim::insertTap(tap, placement);
    return sim::handle<CFMachPortRef>(tap);
}

void CGEventTapEnable(CFMachPortRef tap, bool enable) {
    // Like the other Quartz calls, a null tap is ignored.
    if (tap != nullptr) {
        sim::Tap* port = sim::tapFrom(tap);
        if (!port->invalidated()) {
            port->setEnabled(enable);
        }
    }
}

bool CGEventTapIsEnabled(CFMachPortRef tap) {
    return tap != nullptr && sim::tapFrom(tap)->enabled();
}

CFRunLoopSourceRef CFMachPortCreateRunLoopSource(CFAllocatorRef /*allocator*/, CFMachPortRef port,
                                                 CFIndex /*order*/) {
    sim::Tap* tap = sim::tapFrom(port);
    if (sim::faultActive(sim::Fault::runLoopSource) || tap->invalidated()) {
        return nullptr;
    }
    // A port has one source; asking again hands out another reference to it.
    if (sim::TapSource* existing = tap->source()) {
        existing->retain();
        return sim::handle<CFRunLoopSourceRef>(existing);
    }
    return sim::handle<CFRunLoopSourceRef>(new sim::TapSource(tap));
}

CFRunLoopRef CFRunLoopGetMain() { return sim::handle<CFRunLoopRef>(sim::mainRunLoopHandle()); }

void CFRunLoopAddSource(CFRunLoopRef runLoop, CFRunLoopSourceRef source, CFRunLoopMode mode) {
    if (sim::objectFrom(runLoop) != sim::mainRunLoopHandle()) {
        std::fprintf(stderr, "halvorin-sim: CFRunLoopAddSource on a run loop other than the main one\n");
        std::abort();
    }
    auto* tapSource = sim::as<sim::TapSource>(source, sim::Kind::runLoopSource);
    const sim::ModeSet modes = sim::modeSetFromName(mode);
    // The source of an invalidated port is not scheduled again.
    if (tapSource->tap() == nullptr || tapSource->tap()->invalidated()) {
        return;
    }
    sim::RunLoop::main().addSource(tapSource, modes);
}

void CFMachPortInvalidate(CFMachPortRef port) { sim::tapFrom(port)->invalidate(); }

}  // namespace mac
