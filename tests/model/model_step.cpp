#include "tests/model/model_step.h"

#include <cstdio>
#include <cstdlib>
#include <variant>

#include "simulator/scenario/text_escape.h"
#include "tests/support/test_devices.h"

namespace halvorin::testing {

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

// The device's properties as a scenario writes them: KEY=VALUE, each
// string quoted with the scenario's escapes.
std::string deviceProperties(DeviceRole role) {
    std::string text;
    for (const auto& [key, value] : devicePropertyList(role)) {
        if (!text.empty()) text += ' ';
        text += key + "=";
        if (const auto* string = std::get_if<std::string>(&value.value)) {
            text += simulator::scenario::quoted(*string);
        } else if (const auto* integer = std::get_if<std::int64_t>(&value.value)) {
            text += std::to_string(*integer);
        } else {
            // The test devices hold strings and integers only.
            std::abort();
        }
    }
    return text;
}

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

const char* rowName(int row) {
    switch (row) {
    case 1: return "state";
    case 2: return "description";
    case 4: return "toggle";
    case 5: return "settings";
    case 7: return "quit";
    default: return nullptr;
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

std::string scenarioLine(const Step& step) {
    switch (step.kind) {
    case Step::Kind::plug:
        return std::string("device ") + deviceName(step.role) + " sender=" + std::to_string(step.sender) +
               " depth=" + std::to_string(step.depth) + " " + deviceProperties(step.role);
    case Step::Kind::unplug: return std::string("unplug ") + deviceName(step.role);
    case Step::Kind::trust: return step.on ? "trust on" : "trust off";
    case Step::Kind::storedSetting:
        return std::string("defaults remappingDisabled=") +
               (step.stored ? (*step.stored ? "true" : "false") : "absent");
    case Step::Kind::cursor: {
        char flags[32];
        std::snprintf(flags, sizeof flags, "0x%llx", static_cast<unsigned long long>(step.flags));
        return "cursor " + number(step.x) + " " + number(step.y) + " flags=" + flags;
    }
    case Step::Kind::fault: {
        const char* call = step.fault == Fault::tapCreate      ? "tap-create"
                           : step.fault == Fault::currentEvent ? "current-event"
                                                               : "mouse-event";
        return std::string("fail ") + call + (step.on ? " on" : " off");
    }
    case Step::Kind::infoLogging: return step.on ? "log info on" : "log info off";
    case Step::Kind::launch: return "launch";
    case Step::Kind::signal: return step.interrupt ? "signal INT" : "signal TERM";
    case Step::Kind::wait: return "wait " + number(step.seconds);
    case Step::Kind::menuOpen: return "menu open";
    case Step::Kind::menuClose: return "menu close";
    case Step::Kind::menuRow: {
        const char* name = rowName(step.row);
        return name != nullptr ? std::string("menu ") + name : "menu " + std::to_string(step.row);
    }
    case Step::Kind::input: {
        const char* action = step.action == MouseAction::down   ? "down"
                             : step.action == MouseAction::drag ? "drag"
                                                                : "up";
        std::string line = action;
        line += step.byName ? std::string(" ") + deviceName(step.role) : " sender=" + std::to_string(step.sender);
        if (step.button != 1) line += " button=" + std::to_string(step.button);
        if (step.pid != 0) line += " pid=" + std::to_string(step.pid);
        return line;
    }
    case Step::Kind::tapTimeout: return "tap-timeout";
    case Step::Kind::tapUserInput: return "tap-user-input";
    }
    return "";
}

std::string scenarioText(const std::vector<Step>& steps) {
    std::string text;
    for (const Step& step : steps) {
        text += scenarioLine(step);
        text += '\n';
    }
    return text;
}

}  // namespace halvorin::testing
