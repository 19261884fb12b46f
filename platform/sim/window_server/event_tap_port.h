// Simulated event taps (mach ports on the real platform) and their run-loop
// sources, and the window server's ordered list of the taps that exist.
//
// References, as Core Foundation keeps them (Apple's open-source
// CoreFoundation, CFMachPort.c): every valid port is held by a table of all
// ports until CFMachPortInvalidate takes it out; a port holds its run-loop
// source and the source holds its port, until invalidation breaks the
// circle. So a tap the process releases without invalidating it is not
// destroyed: it goes on existing (and delivering, while its source is
// scheduled) for the rest of the process. Such a release is counted
// (tapsReleasedWithoutInvalidation) as the leak it is.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/quartz_event_services.h"
#include "platform/sim/control/object.h"

namespace sim {

inline constexpr mac::CGEventTapLocation kAnnotatedSessionEventTap = 2;
inline constexpr mac::CGEventTapPlacement kTailAppendEventTap = 1;
inline constexpr mac::CGEventTapOptions kEventTapOptionListenOnly = 1;
// The window server takes no more taps than this; CGEventTapCreate then
// fails, as it does on the real system when its table is full.
inline constexpr std::size_t kMaxTaps = 16;

class TapSource;

class Tap final : public Object {
public:
    Tap(mac::CGEventTapLocation location, mac::CGEventTapOptions options, mac::CGEventMask mask,
        mac::CGEventTapCallBack callback, void* userInfo)
        : Object(Kind::tap),
          location_(location),
          options_(options),
          mask_(mask),
          callback_(callback),
          userInfo_(userInfo) {}
    ~Tap() override;

    mac::CGEventTapLocation location() const { return location_; }
    bool listenOnly() const { return options_ == kEventTapOptionListenOnly; }
    bool receives(mac::CGEventType type) const { return type < 64 && (mask_ & mac::CGEventMaskBit(type)) != 0; }
    mac::CGEventTapCallBack callback() const { return callback_; }
    void* userInfo() const { return userInfo_; }

    bool enabled() const { return enabled_ && !invalidated_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool invalidated() const { return invalidated_; }
    // No further delivery; the source leaves the run loop, the tap leaves
    // the window server's list, and the port lets go of its source and the
    // port table of the port.
    void invalidate();

    // The tap's one run-loop source, or null; a reference of the port's
    // while it is valid.
    TapSource* source() const { return source_; }

    std::size_t calls() const { return calls_; }
    void countCall() { ++calls_; }

protected:
    // The process has released its last reference while the tap was valid.
    void processReferencesGone() override;

private:
    friend class TapSource;
    mac::CGEventTapLocation location_;
    mac::CGEventTapOptions options_;
    mac::CGEventMask mask_;
    mac::CGEventTapCallBack callback_;
    void* userInfo_;
    bool enabled_ = true;
    bool invalidated_ = false;
    // Counted once, however often the process lets go of it.
    bool releasedValid_ = false;
    TapSource* source_ = nullptr;
    std::size_t calls_ = 0;
};

// A tap's run-loop source. It keeps its tap alive, with a reference of the
// platform's.
class TapSource final : public Object {
public:
    explicit TapSource(Tap* tap);
    ~TapSource() override;
    Tap* tap() const { return tap_; }

private:
    friend class Tap;
    Tap* tap_;
};

inline Tap* tapFrom(mac::CFMachPortRef handle) { return as<Tap>(handle, Kind::tap); }

// The taps that exist and are not invalidated, in delivery order: by
// location, HID level first; within a location, head-inserted taps ahead of
// those already there, tail-appended ones behind them. Not references: a tap
// leaves the list when it is invalidated or destroyed.
struct TapList {
    Tap* taps[kMaxTaps];
    std::size_t count;
};
const TapList& liveTaps();

}  // namespace sim
