// halvorin-report --listen: for a while, a listen-only tap at the session
// level hears every right-button press and keeps its sender, so that the
// report can say which HID device each press came from, and from how deep
// below it. It sits after the agent's HID-level tap, so a press the agent
// converted reaches it as a middle-button press: it hears those too. A
// passive tap changes no event; the system may refuse one to a process that
// may not monitor input, and the report then says so.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/quartz_event_services.h"
#include "report/field_report.h"

namespace halvorin::report {

// The tap, from its creation to its removal. Presses are heard while the
// main run loop serves its source in the default mode.
class RightButtonListener {
public:
    RightButtonListener();
    ~RightButtonListener();
    RightButtonListener(const RightButtonListener&) = delete;
    RightButtonListener& operator=(const RightButtonListener&) = delete;

    // The system made no tap (or no run-loop source for it).
    bool refused() const { return tap_ == nullptr; }
    // Each press heard, in order.
    const std::vector<HeardPress>& presses() const { return presses_; }

private:
    static mac::CGEventRef heard(mac::CGEventTapProxy proxy, mac::CGEventType type, mac::CGEventRef event,
                                 void* listener);
    mac::CFMachPortRef tap_ = nullptr;
    mac::CFRunLoopSourceRef source_ = nullptr;
    std::vector<HeardPress> presses_;
};

// Listens for `seconds` of the main run loop, on the calling (main) thread.
Listened listenForRightButtonPresses(double seconds);

}  // namespace halvorin::report
