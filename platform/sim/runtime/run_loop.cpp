#include "platform/sim/control/run_loop.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "engine/quartz_event_services.h"
#include "platform/sim/runtime/machine_state.h"
#include "platform/sim/control/string.h"
#include "platform/sim/runtime/run_loop_calls.h"

namespace sim {

namespace {

constexpr Ticks kNever = kEndOfClock;
constexpr double kTicksPerSecond = 1e9;

// a + b, held at the end of the range rather than wrapping round.
Ticks later(Ticks a, Ticks b) {
    if (b > 0 && a > kNever - b) {
        return kNever;
    }
    return a + b;
}

}  // namespace

Ticks ticksFromSeconds(double seconds) {
    const double ticks = std::nearbyint(seconds * kTicksPerSecond);
    // 2^63 is the first double past the range.
    if (ticks >= 9223372036854775808.0) {
        return kNever;
    }
    if (ticks < -9223372036854775808.0) {
        return std::numeric_limits<Ticks>::min();
    }
    return ticks == ticks ? static_cast<Ticks>(ticks) : 0;
}

double secondsFromTicks(Ticks ticks) { return static_cast<double>(ticks) / kTicksPerSecond; }

RunLoopTimer::RunLoopTimer(double interval, bool repeats)
    : Object(Kind::timer), interval_(ticksFromSeconds(interval)), repeats_(repeats) {
    fireTime_ = later(RunLoop::main().nowTicks(), interval_);
}

ModeSet modeSetFromName(mac::NSStringRef name) {
    const std::string text = utf8Of(name);
    if (text == "kCFRunLoopCommonModes") {
        return ModeSet::common;
    }
    if (text == "kCFRunLoopDefaultMode") {
        return ModeSet::defaultOnly;
    }
    if (text == "NSEventTrackingRunLoopMode") {
        return ModeSet::eventTrackingOnly;
    }
    std::fprintf(stderr, "halvorin-sim: unknown run-loop mode \"%s\"\n", text.c_str());
    std::abort();
}

void RunLoopTimer::invalidate() {
    if (valid_) {
        valid_ = false;
        RunLoop::main().removeTimer(this);
    }
}

RunLoop& RunLoop::main() { return processState().mainRunLoop; }

Ticks RunLoop::nowTicks() const { return machineState().clock; }

void RunLoop::addSource(Object* source, ModeSet modes) {
    for (SourceEntry& entry : sources_) {
        if (entry.source == source) {
            entry.modes = static_cast<ModeSet>(static_cast<unsigned>(entry.modes) |
                                               static_cast<unsigned>(modes));
            return;
        }
    }
    source->retainForPlatform();
    sources_.push_back({source, modes});
}

void RunLoop::removeSource(Object* source) {
    auto found = std::find_if(sources_.begin(), sources_.end(),
                              [source](const SourceEntry& e) { return e.source == source; });
    if (found != sources_.end()) {
        sources_.erase(found);
        source->releaseForPlatform();
    }
}

bool RunLoop::isScheduledInCurrentMode(const Object* source) const {
    for (const SourceEntry& entry : sources_) {
        if (entry.source == source) {
            return covers(entry.modes, mode_);
        }
    }
    return false;
}

bool RunLoop::servesAnythingIn(Mode mode) const {
    return std::any_of(sources_.begin(), sources_.end(), [mode](const SourceEntry& e) { return covers(e.modes, mode); }) ||
           std::any_of(timers_.begin(), timers_.end(), [mode](const TimerEntry& e) { return covers(e.modes, mode); });
}

bool RunLoop::isScheduled(const Object* source) const {
    return std::any_of(sources_.begin(), sources_.end(),
                       [source](const SourceEntry& e) { return e.source == source; });
}

void RunLoop::addTimer(RunLoopTimer* timer, ModeSet modes) {
    if (!timer->valid()) {
        return;
    }
    for (TimerEntry& entry : timers_) {
        if (entry.timer == timer) {
            entry.modes = static_cast<ModeSet>(static_cast<unsigned>(entry.modes) |
                                               static_cast<unsigned>(modes));
            return;
        }
    }
    timer->retain();
    timers_.push_back({timer, modes});
}

void RunLoop::removeTimer(RunLoopTimer* timer) {
    auto found = std::find_if(timers_.begin(), timers_.end(),
                              [timer](const TimerEntry& e) { return e.timer == timer; });
    if (found != timers_.end()) {
        timers_.erase(found);
        timer->release();
    }
}

RunLoopTimer* RunLoop::earliestDue(Ticks limit) const {
    RunLoopTimer* best = nullptr;
    for (const TimerEntry& entry : timers_) {
        // Ties go to the timer registered first, so firing order is stable.
        // A timer pushed past the end of the clock never falls due.
        if (covers(entry.modes, mode_) && entry.timer->fireTime_ != kNever &&
            entry.timer->fireTime_ <= limit &&
            (best == nullptr || entry.timer->fireTime_ < best->fireTime_)) {
            best = entry.timer;
        }
    }
    return best;
}

double RunLoop::nextDueTime() const {
    RunLoopTimer* next = earliestDue(kNever);
    return next == nullptr ? -1.0 : secondsFromTicks(next->fireTime_);
}

void RunLoop::fire(RunLoopTimer* timer) {
    // Keep the timer alive through its own callout, which may invalidate it
    // or end the process (which unwinds through here).
    struct Hold {
        RunLoopTimer* timer;
        ~Hold() { timer->release(); }
    };
    timer->retain();
    const Hold hold{timer};
    if (timer->repeats_) {
        // A late timer fires once and skips the dates it missed.
        do {
            timer->fireTime_ = later(timer->fireTime_, timer->interval_);
        } while (timer->fireTime_ <= nowTicks() && timer->fireTime_ != kNever);
    }
    callout([timer] { timer->fire(); });
    if (!timer->repeats_) {
        timer->invalidate();
    }
}

void RunLoop::advance(double seconds) {
    const Ticks ticks = ticksFromSeconds(seconds);
    advanceTicks(ticks < ticksLeft() ? ticks : ticksLeft());
}

void RunLoop::advanceTicks(Ticks ticks) {
    Ticks& clock = machineState().clock;
    const Ticks end = later(clock, ticks);
    while (RunLoopTimer* timer = earliestDue(end)) {
        clock = std::max(clock, timer->fireTime_);
        fire(timer);
    }
    clock = end;
}

void RunLoop::fireDue(double now) {
    Ticks& clock = machineState().clock;
    clock = std::max(clock, ticksFromSeconds(now));
    while (RunLoopTimer* timer = earliestDue(clock)) {
        fire(timer);
    }
}

mac::CFRunLoopRunResult runMainLoop(mac::CFRunLoopMode mode, double seconds) {
    RunLoop& loop = RunLoop::main();
    Mode runIn = Mode::defaultMode;
    switch (modeSetFromName(mode)) {
    case ModeSet::defaultOnly: runIn = Mode::defaultMode; break;
    case ModeSet::eventTrackingOnly: runIn = Mode::eventTracking; break;
    case ModeSet::common:
        // The common modes are a set to register for, not a mode to run in.
        std::fprintf(stderr, "halvorin-sim: CFRunLoopRunInMode in the common modes\n");
        std::abort();
    }
    if (!loop.servesAnythingIn(runIn)) {
        return mac::kCFRunLoopRunFinished;
    }
    // Virtual time passes at once, firing what falls due. Input reaches a
    // source only from the outside world, between two of its turns, never
    // while one runs: so no source is handled here, and the run always ends
    // by its time.
    const Mode before = loop.currentMode();
    loop.setCurrentMode(runIn);
    loop.advance(seconds > 0.0 ? seconds : 0.0);
    loop.setCurrentMode(before);
    return mac::kCFRunLoopRunTimedOut;
}

}  // namespace sim
