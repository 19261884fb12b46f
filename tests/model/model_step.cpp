#include "tests/model/model_step.h"

#include <cstdlib>
#include <variant>

#include "simulator/scenario/printer.h"
#include "tests/support/test_devices.h"

namespace halvorin::testing {

namespace scenario = simulator::scenario;

namespace {

sim::PropertyList devicePropertyList(DeviceRole role) {
    switch (role) {
    case DeviceRole::cadMouseA: return cadMouseProWireless();
    case DeviceRole::cadMouseB: return cadMouseOddlySpelled();
    case DeviceRole::trackpad: return trackpad();
    case DeviceRole::otherMouse: return otherMakersMouse();
    case DeviceRole::lookalike: return lookalike();
    }
    return {};
}

// The device's properties as a scenario gives them.
std::vector<scenario::Property> deviceProperties(DeviceRole role) {
    std::vector<scenario::Property> properties;
    for (const auto& [key, value] : devicePropertyList(role)) {
        scenario::Value written;
        if (const auto* string = std::get_if<std::string>(&value.value)) {
            written.kind = scenario::Value::Kind::string;
            written.text = *string;
        } else if (const auto* integer = std::get_if<std::int64_t>(&value.value)) {
            written.kind = scenario::Value::Kind::integer;
            written.negative = *integer < 0;
            written.magnitude = *integer < 0 ? 0 - static_cast<std::uint64_t>(*integer) : static_cast<std::uint64_t>(*integer);
        } else {
            // The test devices hold strings and integers only.
            std::abort();
        }
        properties.push_back({key, std::move(written)});
    }
    return properties;
}

scenario::RowName rowName(int row) {
    switch (row) {
    case 1: return scenario::RowName::state;
    case 2: return scenario::RowName::description;
    case 4: return scenario::RowName::toggle;
    case 5: return scenario::RowName::settings;
    default: return scenario::RowName::quit;
    }
}

}  // namespace

const char* deviceName(DeviceRole role) {
    switch (role) {
    case DeviceRole::cadMouseA: return "cadA";
    case DeviceRole::cadMouseB: return "cadB";
    case DeviceRole::trackpad: return "trackpad";
    case DeviceRole::otherMouse: return "mouse";
    case DeviceRole::lookalike: return "lookalike";
    }
    return "?";
}

bool isCadMouse(DeviceRole role) { return role == DeviceRole::cadMouseA || role == DeviceRole::cadMouseB; }

scenario::Command commandOf(const Step& step) {
    using namespace scenario;
    switch (step.kind) {
    case Step::Kind::plug:
        return PlugDevice{deviceName(step.role), step.sender, true, step.depth, deviceProperties(step.role)};
    case Step::Kind::unplug: return UnplugDevice{deviceName(step.role), 0};
    case Step::Kind::trust: return SetTrust{step.on};
    case Step::Kind::postAccess: return SetPostAccess{step.postAccess};
    case Step::Kind::storedSetting: return SetDefault{"remappingDisabled", step.stored};
    case Step::Kind::cursor: return SetCursor{step.x, step.y, step.flags};
    case Step::Kind::fault: {
        const SetFailure::Call call = step.fault == Fault::tapCreate      ? SetFailure::Call::tapCreate
                                      : step.fault == Fault::currentEvent ? SetFailure::Call::currentEvent
                                                                          : SetFailure::Call::mouseEvent;
        return SetFailure{call, step.on};
    }
    case Step::Kind::infoLogging: return SetInfoLogging{step.on};
    case Step::Kind::launch: return Launch{};
    case Step::Kind::signal: return SendSignal{step.interrupt ? SendSignal::Which::interrupt : SendSignal::Which::term};
    case Step::Kind::wait:
        return Wait{std::chrono::round<std::chrono::nanoseconds>(std::chrono::duration<double>(step.seconds))};
    case Step::Kind::menuOpen: return Menu{Menu::Action::open};
    case Step::Kind::menuClose: return Menu{Menu::Action::close};
    case Step::Kind::menuRow: return Menu{Menu::Action::choose, rowName(step.row)};
    case Step::Kind::input: {
        const MouseInput::Action action = step.action == MouseAction::down   ? MouseInput::Action::down
                                          : step.action == MouseAction::drag ? MouseInput::Action::drag
                                                                             : MouseInput::Action::up;
        return MouseInput{action, step.byName ? deviceName(step.role) : "", step.byName ? 0 : step.sender, step.button,
                          step.pid};
    }
    case Step::Kind::tapTimeout: return DisableTap{DisableTap::Cause::timeout};
    case Step::Kind::tapUserInput: return DisableTap{DisableTap::Cause::userInput};
    }
    return Launch{};
}

std::string scenarioLine(const Step& step) { return scenario::commandText(commandOf(step)); }

std::string scenarioText(const std::vector<Step>& steps) {
    std::string text;
    for (const Step& step : steps) {
        text += scenarioLine(step);
        text += '\n';
    }
    return text;
}

}  // namespace halvorin::testing
