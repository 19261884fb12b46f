// Foundation's timers and the main run loop they are scheduled on.
#include "platform/sim/appkit/appkit_objects.h"
#include "platform/sim/appkit/appkit_calls.h"
#include "platform/sim/control/run_loop.h"

namespace sim {

namespace {

// An interval of zero or less is taken as this one, as the platform takes
// it; a positive interval stays as it is given.
constexpr double kNonPositiveInterval = 0.0001;
// The shortest interval the clock can count (one nanosecond): a positive
// interval shorter than that is taken as that.
constexpr double kShortestInterval = 1e-9;

class Timer final : public RunLoopTimer {
public:
    Timer(double interval, bool repeats, mac::ApplicationDelegate* target, mac::Selector selector,
          mac::NSObjectRef userInfo)
        : RunLoopTimer(interval, repeats), target_(target), selector_(selector) {
        if (userInfo != nullptr) {
            userInfo_.reset(objectFrom(userInfo));
        }
    }
    ~Timer() override {
        // Reclaimed with its process while still scheduled: the run loop
        // must not keep a pointer to it.
        RunLoop::main().removeTimer(this);
    }

protected:
    // The run loop calls this inside a callout of its own; the timer is the
    // message's sender.
    void fire() override { sendToDelegate(target_, selector_, handle<mac::NSObjectRef>(this)); }

private:
    mac::ApplicationDelegate* target_;  // not owned, as the delegate is the process's
    mac::Selector selector_;
    Held<Object> userInfo_;
};

// The machine's main run loop as the platform hands it out.
class MainRunLoopObject final : public Object {
public:
    MainRunLoopObject() : Object(Kind::other) { makeImmortal(); }
};

RunLoopTimer* timerFrom(mac::NSTimerRef handle) {
    return appkitObject<RunLoopTimer>(handle, Kind::timer);
}

}  // namespace

mac::NSTimerRef scheduleTimer(double interval, mac::ApplicationDelegate* target, mac::Selector selector,
                              mac::NSObjectRef userInfo, bool repeats) {
    if (!(interval > 0.0)) {
        interval = kNonPositiveInterval;
    } else if (interval < kShortestInterval) {
        interval = kShortestInterval;
    }
    RunLoop& loop = RunLoop::main();
    auto* timer = new Timer(interval, repeats, target, selector, userInfo);
    loop.addTimer(timer, ModeSet::defaultOnly);
    timer->autorelease();
    return handle<mac::NSTimerRef>(timer);
}

void invalidateTimer(mac::NSTimerRef timer) {
    if (timer != nullptr) {
        timerFrom(timer)->invalidate();
    }
}

mac::NSRunLoopRef mainFoundationRunLoop() {
    static auto* loop = new MainRunLoopObject;
    return handle<mac::NSRunLoopRef>(loop);
}

void addTimerToRunLoop(mac::NSRunLoopRef runLoop, mac::NSTimerRef timer, mac::NSRunLoopMode mode) {
    if (runLoop == nullptr || timer == nullptr) {
        return;
    }
    appkitObject<MainRunLoopObject>(runLoop, Kind::other);
    RunLoop::main().addTimer(timerFrom(timer), modeSetFromName(mode));
}

}  // namespace sim
