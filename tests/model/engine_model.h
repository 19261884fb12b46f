// An independent model of the remapping engine as the world sees it,
// written from the engine's rules and nothing of its code: which events
// reach the applications and how, which conversions are logged, who holds
// the converted button, and what becomes of the tap. The agent's model
// (agent_model.h) runs it inside a model of the whole process; the filter
// fuzzer runs it alone beside the real engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/sim/control/journal.h"

namespace halvorin::testing {

enum class TapState { absent, enabled, disabled };

class EngineModel {
public:
    // Whether a sender is a CadMouse at this moment: the harness knows its
    // devices. What the engine does is appended to `seen`, in order.
    EngineModel(std::function<bool(std::uint64_t)> isCadMouse, std::vector<sim::Observation>& seen);

    // --- The machine around the engine -------------------------------------------
    void setCursor(double x, double y, std::uint64_t flags);
    void setTapCreationFails(bool fails) { failTap_ = fails; }
    void setCurrentEventFails(bool fails) { failCurrentEvent_ = fails; }
    void setMouseEventFails(bool fails) { failMouseEvent_ = fails; }
    void setInfoLogging(bool on) { infoLogging_ = on; }
    // Accessibility trust: an untrusted process gets no HID-level tap, and a
    // tap that times out comes back only while the process is trusted.
    void setTrusted(bool trusted) { trusted_ = trusted; }
    // Event-posting access: with trust, unless granted (a PostEvent grant of
    // its own) or refused apart from it. A release posted without it never
    // reaches the applications.
    enum class PostAccess { followsTrust, granted, refused };
    void setPostAccess(PostAccess access) { postAccess_ = access; }

    // --- What happens to the engine -----------------------------------------------
    // A new process: no tap, nobody holding.
    void startProcess();
    // A right-button event from a device (type 3, 4 or 7) passes the tap, if
    // one is enabled, on its way to the applications.
    void deliver(std::uint32_t type, std::uint64_t sender, std::int64_t button, std::int64_t pid);
    // The system disables the tap, by timeout (the callback re-enables it
    // if the process is trusted) or by user input.
    void disable(bool byTimeout);
    // The reconciler's work on the tap: with remapping not active the held
    // button is released and the tap removed; a holder that is no longer a
    // CadMouse is released; with remapping active a missing tap is
    // installed.
    void reconcile(bool active);
    // The termination sequence's: the tap removed, then the held button
    // released.
    void terminate();

    // Clears the counts of one step (forgotten, releases).
    void beginStep();

    // --- The state, for the checks ------------------------------------------------
    std::uint64_t held() const { return held_; }
    TapState tap() const { return tap_; }
    // Calls of the tap's callback since the process started.
    std::size_t callbackCalls() const { return callbackCalls_; }
    // Holders forgotten since beginStep, and how many of them were sent a
    // release.
    int forgottenInStep() const { return forgotten_; }
    int releasesInStep() const { return releases_; }
    // The holder whose synthetic release could not be made, or was dropped
    // for want of posting access, as long as the applications still see its
    // button down; 0 when none.
    std::uint64_t strandedHolder() const { return stranded_; }

private:
    void install();
    void release();
    bool mayPost() const;
    void post(const sim::ApplicationEvent& event);
    void log(std::string text);

    std::function<bool(std::uint64_t)> isCadMouse_;
    std::vector<sim::Observation>& seen_;

    double cursorX_ = 0.0, cursorY_ = 0.0;
    std::uint64_t cursorFlags_ = 0;
    bool failTap_ = false, failCurrentEvent_ = false, failMouseEvent_ = false;
    bool infoLogging_ = true;
    bool trusted_ = true;
    PostAccess postAccess_ = PostAccess::followsTrust;

    TapState tap_ = TapState::absent;
    std::uint64_t held_ = 0;
    std::size_t callbackCalls_ = 0;
    int forgotten_ = 0;
    int releases_ = 0;
    std::uint64_t stranded_ = 0;
};

}  // namespace halvorin::testing
