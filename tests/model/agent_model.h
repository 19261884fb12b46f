// An independent model of what the world must see of the agent, written
// from the agent's rules and nothing of its code: which events reach the
// applications and how, what is logged, prompted, opened and stored, what
// the status item shows, and which long-lived objects the process holds.
//
// The model is deliberately small: the engine's model (engine_model.h: the
// one held-button variable, the tap's three states), the on/off choice, the
// timer's phase, the two icons.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/control/journal.h"
#include "tests/model/engine_model.h"
#include "tests/model/model_step.h"

namespace halvorin::testing {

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
    std::uint64_t held() const { return engine_.held(); }
    TapState tap() const { return engine_.tap(); }
    bool enabled() const { return enabled_; }
    const std::optional<Display>& display() const { return display_; }
    // Icons built so far by this process: slot 0 inactive, slot 1 active.
    const std::array<bool, 2>& icons() const { return icons_; }
    // Holders forgotten during the last step, and how many of them were
    // sent a release.
    int forgottenInStep() const { return engine_.forgottenInStep(); }
    int releasesInStep() const { return engine_.releasesInStep(); }
    // The holder whose synthetic release could not be made, as long as the
    // applications still see its button down; 0 when none.
    std::uint64_t strandedHolder() const { return engine_.strandedHolder(); }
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
    void terminate();
    void launch();
    void input(const Step& step);
    void chooseRow(int row);

    // What the world observes during one step, in order.
    std::vector<sim::Observation> seen_;
    bool endedInStep_ = false;

    // The machine.
    std::map<DeviceRole, Device> devices_;
    bool trusted_ = false;
    std::optional<bool> storedDisabled_;
    double now_ = 0.0;

    // The agent's process, the engine's part in its own model.
    EngineModel engine_;
    bool running_ = false;
    bool enabled_ = false;
    bool terminationRequested_ = false;
    double nextTick_ = 0.0;
    std::array<bool, 2> icons_{};
    std::optional<Display> display_;
};

}  // namespace halvorin::testing
