// An independent model of what the world must see of the agent, written
// from the agent's rules and nothing of its code: which events reach the
// applications and how, what is logged, prompted, opened and stored, what
// the status item shows, and which long-lived objects the process holds.
//
// The model is deliberately small: the one held-button variable, the tap's
// three states, the on/off choice, the timer's phase, the two icons.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/journal.h"
#include "tests/model/model_step.h"

namespace model {

enum class TapState { absent, enabled, disabled };

// What the status item shows after a reconciliation.
struct Display {
    std::string state;
    std::string toggle;
    bool iconActive = false;
    bool settingsHidden = false;
};

class AgentModel {
public:
    AgentModel();

    // Whether halvorin-sim accepts the step in this state (a name it knows,
    // an agent for the commands that need one, no second launch, ...).
    bool accepts(const Step& step) const;

    // Carries the step out and returns, in order, what the world observes.
    std::vector<sim::Observation> apply(const Step& step);

    // --- The state, for the checks ---------------------------------------------
    bool running() const { return running_; }
    std::uint64_t held() const { return held_; }
    TapState tap() const { return tap_; }
    bool enabled() const { return enabled_; }
    const std::optional<Display>& display() const { return display_; }
    // Icons built so far by this process: slot 0 inactive, slot 1 active.
    const std::array<bool, 2>& icons() const { return icons_; }
    // Holders forgotten during the last step, and how many of them were
    // sent a release.
    int forgottenInStep() const { return forgotten_; }
    int releasesInStep() const { return releases_; }
    // The holder whose synthetic release could not be made, as long as the
    // applications still see its button down; 0 when none.
    std::uint64_t strandedHolder() const { return stranded_; }
    // The sender a device name stands for now, or 0 if never plugged.
    std::uint64_t senderOf(DeviceRole role) const;
    // Whether the last step ended the process.
    bool endedInStep() const { return endedInStep_; }

private:
    struct Device {
        std::uint64_t sender = 0;
        bool plugged = false;
        DeviceRole role = DeviceRole::cadMouseA;
    };

    bool classifies(std::uint64_t sender) const;
    void reconcile();
    void install();
    void release();
    void terminate();
    void launch();
    void input(const Step& step);
    void disable(bool byTimeout);
    void chooseRow(int row);
    void post(const sim::ApplicationEvent& event);
    void log(std::string text);
    void noteApplicationEvent(const sim::ApplicationEvent& event);

    // The machine.
    std::map<DeviceRole, Device> devices_;
    bool trusted_ = false;
    std::optional<bool> storedDisabled_;
    double cursorX_ = 0.0, cursorY_ = 0.0;
    std::uint64_t cursorFlags_ = 0;
    bool failTap_ = false, failCurrentEvent_ = false, failMouseEvent_ = false;
    bool infoLogging_ = true;
    double now_ = 0.0;

    // The agent's process.
    bool running_ = false;
    bool enabled_ = false;
    TapState tap_ = TapState::absent;
    std::uint64_t held_ = 0;
    bool terminationRequested_ = false;
    double nextTick_ = 0.0;
    std::array<bool, 2> icons_{};
    std::optional<Display> display_;

    // Bookkeeping of one step.
    std::vector<sim::Observation> seen_;
    int forgotten_ = 0;
    int releases_ = 0;
    bool endedInStep_ = false;
    std::uint64_t stranded_ = 0;
};

}  // namespace model
