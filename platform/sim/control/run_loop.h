// The simulated main run loop: its modes, the sources and timers registered
// in them, and the clock that timers fire on. The registrations and the mode
// are the agent process's and go with it; the clock is the machine's and
// keeps going (machine_state.h).
//
// Modes: the default mode, and the event-tracking mode that the run loop is
// in while a menu is open. The common modes are the set of both; an object
// registered "for the common modes" is served in either. Something
// registered only in the default mode is not served while a menu is open.
//
// Every callout the run loop makes (a timer firing, a tap callback, a menu
// action) runs inside an autorelease pool of its own, as one turn of the
// real run loop does.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core_foundation.h"
#include "platform/sim/control/object.h"

namespace sim {

enum class Mode : std::uint8_t { defaultMode, eventTracking };

// Which modes a registration covers.
enum class ModeSet : std::uint8_t { defaultOnly = 1, eventTrackingOnly = 2, common = 3 };

// A mode name as the platform passes it (kCFRunLoopCommonModes,
// NSDefaultRunLoopMode, ...). An unknown name aborts: it is a fault.
ModeSet modeSetFromName(mac::NSStringRef name);

// The machine's clock counts whole nanoseconds. A scenario's waits are
// mostly decimal fractions, and in binary floating point ten waits of 0.1 s
// add up to 0.9999999999999999 s and miss the timer due at 1 s; whole
// nanoseconds add up exactly.
using Ticks = std::int64_t;
// The clock's last moment, 2^63 - 1 ns (about 292 years) after boot. A
// timer that would fall due later never fires; time cannot pass beyond it.
inline constexpr Ticks kEndOfClock = INT64_MAX;
// The nearest whole nanosecond; beyond the range of Ticks, its end.
Ticks ticksFromSeconds(double seconds);
double secondsFromTicks(Ticks ticks);

// A timer as the run loop sees it; AppKit's timers derive from it.
class RunLoopTimer : public Object {
public:
    // First due one interval after the moment it is made.
    RunLoopTimer(double interval, bool repeats);
    double interval() const { return secondsFromTicks(interval_); }
    bool repeats() const { return repeats_; }
    bool valid() const { return valid_; }
    // Stops it for good and takes it out of every run loop.
    void invalidate();

protected:
    // What the timer does when it fires.
    virtual void fire() = 0;

private:
    friend class RunLoop;
    Ticks fireTime_;
    Ticks interval_;
    bool repeats_;
    bool valid_ = true;
};

class RunLoop {
public:
    // The process's one main run loop.
    static RunLoop& main();

    Mode currentMode() const { return mode_; }
    void setCurrentMode(Mode mode) { mode_ = mode; }
    static bool covers(ModeSet set, Mode mode) {
        return (static_cast<unsigned>(set) & (1u << static_cast<unsigned>(mode))) != 0;
    }

    // Sources. The run loop keeps a reference of the platform's to each
    // registered source; a source added again for more modes is kept once,
    // for the modes of every addition.
    void addSource(Object* source, ModeSet modes);
    void removeSource(Object* source);
    bool isScheduledInCurrentMode(const Object* source) const;
    bool isScheduled(const Object* source) const;
    // Whether a source or a timer is registered for that mode.
    bool servesAnythingIn(Mode mode) const;

    // Timers, kept (retained) while registered.
    void addTimer(RunLoopTimer* timer, ModeSet modes);
    void removeTimer(RunLoopTimer* timer);
    std::size_t timerCount() const { return timers_.size(); }

    // The machine's clock, in seconds since it booted.
    double now() const { return secondsFromTicks(nowTicks()); }
    Ticks nowTicks() const;
    // Virtual time: lets `seconds` pass, firing every timer of the current
    // mode that falls due, in order of due time, one due at the very end
    // included. A repeating timer scheduled at T fires at T+i, T+2i, ...
    // Time beyond the end of the clock does not pass: the clock stops there.
    void advance(double seconds);
    // The same for a whole number of nanoseconds, which must not carry the
    // clock past its end (ticksLeft).
    void advanceTicks(Ticks ticks);
    // How far the clock can still go.
    Ticks ticksLeft() const { return kEndOfClock - nowTicks(); }
    // Real time: sets the clock to `now` and fires what has fallen due.
    void fireDue(double now);
    // The earliest due time of a timer served in the current mode, or a
    // negative number when there is none.
    double nextDueTime() const;

    // Runs one callout inside its own autorelease pool. A template, so that
    // delivering an event wraps no std::function around the tap callback.
    template <class Work>
    static void callout(Work&& work) {
        mac::AutoreleasePool pool;
        work();
    }

private:
    struct SourceEntry {
        Object* source;
        ModeSet modes;
    };
    struct TimerEntry {
        RunLoopTimer* timer;
        ModeSet modes;
    };
    RunLoopTimer* earliestDue(Ticks limit) const;
    void fire(RunLoopTimer* timer);

    Mode mode_ = Mode::defaultMode;
    std::vector<SourceEntry> sources_;
    std::vector<TimerEntry> timers_;
};

}  // namespace sim
