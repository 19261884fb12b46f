#include "platform/sim/window_server/event_tap_port.h"
#include "platform/sim/window_server/window_server_calls.h"


#include "platform/sim/control/appkit.h"
#include "platform/sim/control/faults.h"
#include "platform/sim/runtime/machine_state.h"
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

Object* mainRunLoopObject() { return mainRunLoopHandle(); }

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

mac::CFMachPortRef createTap(mac::CGEventTapLocation location, mac::CGEventTapPlacement placement,
                             mac::CGEventTapOptions options, mac::CGEventMask eventsOfInterest,
                             mac::CGEventTapCallBack callback, void* userInfo) {
    if (faultActive(Fault::tapCreate) || callback == nullptr ||
        location > kAnnotatedSessionEventTap || placement > kTailAppendEventTap ||
        options > kEventTapOptionListenOnly || liveTaps().count == kMaxTaps) {
        return nullptr;
    }
    // Where HID events enter the window server, a tap is only for a process
    // the user has trusted for Accessibility (or for root, which the agent
    // never is): anyone else gets null, nothing made, as from the real call.
    if (location == mac::kCGHIDEventTap && !trusted()) {
        return nullptr;
    }
    auto* tap = new Tap(location, options, eventsOfInterest, callback, userInfo);
    // The port table's reference, until the tap is invalidated.
    tap->retainForPlatform();
    insertTap(tap, placement);
    return handle<mac::CFMachPortRef>(tap);
}

}  // namespace sim
