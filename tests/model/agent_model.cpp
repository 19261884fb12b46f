#include "tests/model/agent_model.h"

#include <utility>

namespace model {

namespace {

// Event types and numbers as the platform defines them.
constexpr std::uint32_t kRightDown = 3, kRightUp = 4, kRightDragged = 7;
constexpr std::uint32_t kOtherDown = 25, kOtherUp = 26, kOtherDragged = 27;
constexpr std::int64_t kMiddleButton = 2;
// What the simulated system stamps into the events the agent makes.
constexpr std::int64_t kAgentPid = 4000;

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

AgentModel::AgentModel() = default;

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
    forgotten_ = 0;
    releases_ = 0;
    endedInStep_ = false;
    switch (step.kind) {
    case Step::Kind::plug: devices_[step.role] = Device{step.sender, true, step.role}; break;
    case Step::Kind::unplug: devices_[step.role].plugged = false; break;
    case Step::Kind::trust: trusted_ = step.on; break;
    case Step::Kind::storedSetting: storedDisabled_ = step.stored; break;
    case Step::Kind::cursor:
        cursorX_ = step.x;
        cursorY_ = step.y;
        cursorFlags_ = step.flags;
        break;
    case Step::Kind::fault:
        (step.fault == Fault::tapCreate      ? failTap_
         : step.fault == Fault::currentEvent ? failCurrentEvent_
                                             : failMouseEvent_) = step.on;
        break;
    case Step::Kind::infoLogging: infoLogging_ = step.on; break;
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
    case Step::Kind::tapTimeout: disable(true); break;
    case Step::Kind::tapUserInput: disable(false); break;
    }
    return std::move(seen_);
}

void AgentModel::launch() {
    running_ = true;
    enabled_ = !storedDisabled_.value_or(false);
    tap_ = TapState::absent;
    held_ = 0;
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
    const bool active = trusted_ && enabled_;
    if (!active && tap_ != TapState::absent) {
        release();
        tap_ = TapState::absent;
    }
    if (held_ != 0 && !classifies(held_)) {
        release();
    }
    if (active && tap_ == TapState::absent) {
        install();
    }
    const bool tapActive = tap_ == TapState::enabled;
    icons_[tapActive ? 1 : 0] = true;
    Display shown;
    shown.state = !enabled_ ? kStateDisabled : tapActive ? kStateEnabled : trusted_ ? kStateNoTap : kStateWaiting;
    shown.toggle = enabled_ ? "Disable" : "Enable";
    shown.iconActive = tapActive;
    shown.settingsHidden = tapActive || !enabled_;
    display_ = shown;
}

void AgentModel::install() {
    if (failTap_) return;
    tap_ = TapState::enabled;
    log("CadMouse remapping active");
}

void AgentModel::release() {
    if (held_ == 0) return;
    const std::uint64_t holder = held_;
    held_ = 0;
    ++forgotten_;
    if (failMouseEvent_) {
        stranded_ = holder;
        return;
    }
    ++releases_;
    sim::ApplicationEvent release;
    release.type = kOtherUp;
    release.button = kMiddleButton;
    release.sender = 0;
    release.pid = kAgentPid;
    if (!failCurrentEvent_) {
        release.x = cursorX_;
        release.y = cursorY_;
        release.flags = cursorFlags_;
    }
    release.posted = true;
    post(release);
}

void AgentModel::terminate() {
    tap_ = TapState::absent;
    release();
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
    default: break;  // the state and description rows and the separators do nothing
    }
}

void AgentModel::input(const Step& step) {
    const std::uint64_t sender = step.byName ? senderOf(step.role) : step.sender;
    sim::ApplicationEvent event;
    event.type = rightType(step.action);
    event.button = step.button;
    event.sender = sender;
    event.pid = step.pid;
    event.x = cursorX_;
    event.y = cursorY_;
    event.flags = cursorFlags_;

    const bool filtered = running_ && tap_ == TapState::enabled;
    const bool eligible = sender != 0 && step.button == 1 && step.pid == 0;
    if (filtered && eligible) {
        std::uint32_t converted = 0;
        switch (step.action) {
        case MouseAction::drag:
            if (held_ == sender) converted = kOtherDragged;
            break;
        case MouseAction::up:
            if (held_ == sender) {
                converted = kOtherUp;
                held_ = 0;
            }
            break;
        case MouseAction::down:
            if (classifies(sender) && (held_ == 0 || held_ == sender)) {
                converted = kOtherDown;
                held_ = sender;
            }
            break;
        }
        if (converted != 0) {
            const std::uint32_t delivered = event.type;
            event.type = converted;
            event.button = kMiddleButton;
            if (step.action != MouseAction::drag) {
                log("Converted event " + std::to_string(delivered) + " to " + std::to_string(converted) +
                    ", sender " + std::to_string(sender));
            }
        }
    }
    post(event);
}

void AgentModel::disable(bool byTimeout) {
    if (!running_ || tap_ != TapState::enabled) return;
    tap_ = TapState::disabled;
    release();
    if (byTimeout) tap_ = TapState::enabled;
}

void AgentModel::post(const sim::ApplicationEvent& event) {
    noteApplicationEvent(event);
    sim::Observation seen{sim::Observation::What::applicationEvent, event, {}, {}, 0};
    seen_.push_back(std::move(seen));
}

void AgentModel::noteApplicationEvent(const sim::ApplicationEvent& event) {
    // A middle button that applications see go down or up again is no
    // longer stranded.
    if ((event.type == kOtherDown || event.type == kOtherUp) && event.button == kMiddleButton) {
        stranded_ = 0;
    }
}

void AgentModel::log(std::string text) {
    if (!infoLogging_) return;
    sim::Observation seen{sim::Observation::What::logMessage, {}, "mapping", std::move(text), 0};
    seen_.push_back(std::move(seen));
}

}  // namespace model
