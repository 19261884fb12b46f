#include "tests/model/agent_model.h"

#include <utility>

namespace halvorin::testing {

namespace {

// Event types as the platform defines them.
constexpr std::uint32_t kRightDown = 3, kRightUp = 4, kRightDragged = 7;

const char* const kStateEnabled = "Enabled";
const char* const kStateNoTap = "Mouse event access unavailable";
const char* const kStateWaiting = "Waiting for Accessibility permission";
const char* const kStateDisabled = "Disabled";
const char* const kSettingsURL =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";

std::uint32_t rightType(MouseAction action) {
    switch (action) {
    case MouseAction::down: return kRightDown;
    case MouseAction::drag: return kRightDragged;
    case MouseAction::up: return kRightUp;
    }
    return kRightDown;
}

sim::Observation observation(sim::Observation::What what, std::string text = {}) {
    sim::Observation seen{what, {}, {}, std::move(text), 0};
    return seen;
}

}  // namespace

AgentModel::AgentModel() : engine_([this](std::uint64_t sender) { return classifies(sender); }, seen_) {
    engine_.setTrusted(trusted_);
}

std::uint64_t AgentModel::senderOf(DeviceRole role) const {
    const auto found = devices_.find(role);
    return found == devices_.end() ? 0 : found->second.sender;
}

bool AgentModel::classifies(std::uint64_t sender) const {
    if (sender == 0) return false;
    for (const auto& [role, device] : devices_) {
        if (device.sender == sender && device.plugged) return isCadMouse(role);
    }
    return false;
}

bool AgentModel::accepts(const Step& step) const {
    switch (step.kind) {
    case Step::Kind::plug: {
        const auto found = devices_.find(step.role);
        if (found != devices_.end() && found->second.plugged) return false;
        for (const auto& [role, device] : devices_) {
            if (device.plugged && device.sender == step.sender) return false;
        }
        return step.sender != 0;
    }
    case Step::Kind::unplug: {
        const auto found = devices_.find(step.role);
        return found != devices_.end() && found->second.plugged;
    }
    case Step::Kind::input: return !step.byName || devices_.contains(step.role);
    case Step::Kind::launch: return !running_;
    case Step::Kind::signal:
    case Step::Kind::menuOpen:
    case Step::Kind::menuClose:
    case Step::Kind::menuRow: return running_;
    default: return true;
    }
}

std::vector<sim::Observation> AgentModel::apply(const Step& step) {
    seen_.clear();
    engine_.beginStep();
    endedInStep_ = false;
    switch (step.kind) {
    case Step::Kind::plug: devices_[step.role] = Device{step.sender, true, step.role}; break;
    case Step::Kind::unplug: devices_[step.role].plugged = false; break;
    case Step::Kind::trust:
        trusted_ = step.on;
        engine_.setTrusted(step.on);
        break;
    case Step::Kind::postAccess:
        engine_.setPostAccess(step.postAccess == simulator::scenario::SetPostAccess::Access::on
                                  ? EngineModel::PostAccess::granted
                              : step.postAccess == simulator::scenario::SetPostAccess::Access::off
                                  ? EngineModel::PostAccess::refused
                                  : EngineModel::PostAccess::followsTrust);
        break;
    case Step::Kind::storedSetting: storedDisabled_ = step.stored; break;
    case Step::Kind::cursor: engine_.setCursor(step.x, step.y, step.flags); break;
    case Step::Kind::fault:
        switch (step.fault) {
        case Fault::tapCreate: engine_.setTapCreationFails(step.on); break;
        case Fault::currentEvent: engine_.setCurrentEventFails(step.on); break;
        case Fault::mouseEvent: engine_.setMouseEventFails(step.on); break;
        }
        break;
    case Step::Kind::infoLogging: engine_.setInfoLogging(step.on); break;
    case Step::Kind::launch: launch(); break;
    case Step::Kind::signal: terminationRequested_ = true; break;
    case Step::Kind::wait: {
        const double end = now_ + step.seconds;
        // The timer fires at each whole second after the launch, one due at
        // the very end of the wait included.
        while (running_ && nextTick_ <= end) {
            now_ = nextTick_;
            nextTick_ += 1.0;
            reconcile();
        }
        now_ = end;
        break;
    }
    case Step::Kind::menuOpen:
    case Step::Kind::menuClose:
        // Everything of the agent is served in the menu's tracking mode too,
        // so an open menu changes nothing that can be seen.
        break;
    case Step::Kind::menuRow: chooseRow(step.row); break;
    case Step::Kind::input: input(step); break;
    case Step::Kind::tapTimeout:
        if (running_) engine_.disable(true);
        break;
    case Step::Kind::tapUserInput:
        if (running_) engine_.disable(false);
        break;
    }
    return std::move(seen_);
}

void AgentModel::launch() {
    running_ = true;
    enabled_ = !storedDisabled_.value_or(false);
    engine_.startProcess();
    terminationRequested_ = false;
    nextTick_ = now_ + 1.0;
    icons_ = {};
    display_.reset();
    if (enabled_ && !trusted_) {
        seen_.push_back(observation(sim::Observation::What::trustPrompt));
    }
    reconcile();
}

void AgentModel::reconcile() {
    if (terminationRequested_) {
        terminate();
        return;
    }
    engine_.reconcile(trusted_ && enabled_);
    const bool tapActive = engine_.tap() == TapState::enabled;
    icons_[tapActive ? 1 : 0] = true;
    Display shown;
    shown.state = !enabled_ ? kStateDisabled : tapActive ? kStateEnabled : trusted_ ? kStateNoTap : kStateWaiting;
    shown.toggle = enabled_ ? "Disable" : "Enable";
    shown.iconActive = tapActive;
    shown.settingsHidden = tapActive || !enabled_;
    display_ = shown;
}

void AgentModel::terminate() {
    engine_.terminate();
    seen_.push_back(observation(sim::Observation::What::processExited));
    running_ = false;
    endedInStep_ = true;
    display_.reset();
}

void AgentModel::chooseRow(int row) {
    if (row == 5 && display_ && display_->settingsHidden) {
        return;  // a hidden row cannot be chosen
    }
    switch (row) {
    case 4:
        enabled_ = !enabled_;
        storedDisabled_ = !enabled_;
        seen_.push_back(observation(sim::Observation::What::defaultsWritten,
                                    std::string("remappingDisabled=") + (enabled_ ? "false" : "true")));
        reconcile();
        break;
    case 5: seen_.push_back(observation(sim::Observation::What::urlOpened, kSettingsURL)); break;
    case 7: terminate(); break;
    default: break;  // the state and description rows do nothing
    }
}

void AgentModel::input(const Step& step) {
    const std::uint64_t sender = step.byName ? senderOf(step.role) : step.sender;
    engine_.deliver(rightType(step.action), sender, step.button, step.pid);
}

}  // namespace halvorin::testing
