#include "platform/sim/event_tap_port.h"

#include <cstdio>
#include <cstdlib>

#include "platform/sim/appkit_control.h"
#include "platform/sim/faults.h"
#include "platform/sim/machine_state.h"
#include "platform/sim/run_loop.h"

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
    // A port whose last reference goes is invalidated with it. While a
    // process is reclaimed its source may already be gone, so only the list
    // (which holds no objects) is touched then.
    removeTap(this);
    if (!Ledger::instance().reclaiming() && source_ != nullptr) {
        source_->tap_ = nullptr;
    }
}

void Tap::invalidate() {
    if (invalidated_) {
        return;
    }
    invalidated_ = true;
    removeTap(this);
    if (source_ != nullptr) {
        // The run loop's reference may be the source's last one, and the
        // source's the tap's: keep the tap alive until this call is done.
        retain();
        RunLoop::main().removeSource(source_);
        release();
    }
}

TapSource::TapSource(Tap* tap) : Object(Kind::runLoopSource), tap_(tap) {
    tap->retain();
    tap->source_ = this;
}

TapSource::~TapSource() {
    if (Ledger::instance().reclaiming() || tap_ == nullptr) {
        return;
    }
    tap_->source_ = nullptr;
    tap_->release();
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
