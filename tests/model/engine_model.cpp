#include "tests/model/engine_model.h"

#include <string>
#include <utility>

namespace halvorin::testing {

namespace {

// Event types and numbers as the platform defines them.
constexpr std::uint32_t kRightDown = 3, kRightUp = 4, kRightDragged = 7;
constexpr std::uint32_t kOtherDown = 25, kOtherUp = 26, kOtherDragged = 27;
constexpr std::int64_t kMiddleButton = 2;
// What the simulated system stamps into the events the agent makes.
constexpr std::int64_t kAgentPid = 4000;

}  // namespace

EngineModel::EngineModel(std::function<bool(std::uint64_t)> isCadMouse, std::vector<sim::Observation>& seen)
    : isCadMouse_(std::move(isCadMouse)), seen_(seen) {}

void EngineModel::setCursor(double x, double y, std::uint64_t flags) {
    cursorX_ = x;
    cursorY_ = y;
    cursorFlags_ = flags;
}

void EngineModel::startProcess() {
    tap_ = TapState::absent;
    held_ = 0;
    callbackCalls_ = 0;
}

void EngineModel::beginStep() {
    forgotten_ = 0;
    releases_ = 0;
}

void EngineModel::deliver(std::uint32_t type, std::uint64_t sender, std::int64_t button, std::int64_t pid) {
    sim::ApplicationEvent event;
    event.type = type;
    event.button = button;
    event.sender = sender;
    event.pid = pid;
    event.x = cursorX_;
    event.y = cursorY_;
    event.flags = cursorFlags_;

    if (tap_ == TapState::enabled) {
        ++callbackCalls_;
        // Only a device's own button-1 events are converted.
        const bool eligible = sender != 0 && button == 1 && pid == 0;
        std::uint32_t converted = 0;
        if (eligible && type == kRightDragged && held_ == sender) {
            converted = kOtherDragged;
        } else if (eligible && type == kRightUp && held_ == sender) {
            converted = kOtherUp;
            held_ = 0;
        } else if (eligible && type == kRightDown && isCadMouse_(sender) && (held_ == 0 || held_ == sender)) {
            converted = kOtherDown;
            held_ = sender;
        }
        if (converted != 0) {
            event.type = converted;
            event.button = kMiddleButton;
            if (type != kRightDragged) {
                log("Converted event " + std::to_string(type) + " to " + std::to_string(converted) + ", sender " +
                    std::to_string(sender));
            }
        }
    }
    post(event);
}

void EngineModel::disable(bool byTimeout) {
    if (tap_ != TapState::enabled) return;
    tap_ = TapState::disabled;
    ++callbackCalls_;
    release();
    if (byTimeout && trusted_) tap_ = TapState::enabled;
}

void EngineModel::reconcile(bool active) {
    if (!active && tap_ != TapState::absent) {
        release();
        tap_ = TapState::absent;
    }
    if (held_ != 0 && !isCadMouse_(held_)) {
        release();
    }
    if (active && tap_ == TapState::absent) {
        install();
    }
}

void EngineModel::terminate() {
    tap_ = TapState::absent;
    release();
}

void EngineModel::install() {
    if (failTap_ || !trusted_) return;
    tap_ = TapState::enabled;
    log("CadMouse remapping active");
}

void EngineModel::release() {
    if (held_ == 0) return;
    const std::uint64_t holder = held_;
    held_ = 0;
    ++forgotten_;
    if (failMouseEvent_ || !mayPost()) {
        // Not made, or made, posted and dropped by the system: either way
        // the applications never see it.
        stranded_ = holder;
        return;
    }
    ++releases_;
    sim::ApplicationEvent release;
    release.type = kOtherUp;
    release.button = kMiddleButton;
    release.sender = 0;
    release.pid = kAgentPid;
    // Made at the cursor, as a current-state event says it is; with no such
    // event, at the origin with no flags.
    if (!failCurrentEvent_) {
        release.x = cursorX_;
        release.y = cursorY_;
        release.flags = cursorFlags_;
    }
    release.posted = true;
    post(release);
}

bool EngineModel::mayPost() const {
    switch (postAccess_) {
    case PostAccess::granted: return true;
    case PostAccess::refused: return false;
    case PostAccess::followsTrust: break;
    }
    return trusted_;
}

void EngineModel::post(const sim::ApplicationEvent& event) {
    // A middle button that applications see go down or up again is no
    // longer stranded.
    if ((event.type == kOtherDown || event.type == kOtherUp) && event.button == kMiddleButton) {
        stranded_ = 0;
    }
    sim::Observation seen{sim::Observation::What::applicationEvent, event, {}, {}, 0};
    seen_.push_back(std::move(seen));
}

void EngineModel::log(std::string text) {
    if (!infoLogging_) return;
    sim::Observation seen{sim::Observation::What::logMessage, {}, "mapping", std::move(text), 0};
    seen_.push_back(std::move(seen));
}

}  // namespace halvorin::testing
