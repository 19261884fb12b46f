#include "simulator/scenario_runner.h"

#include <variant>

namespace simulator {

using namespace scenario;

namespace {

// Commands that act on the agent process or its status item.
bool needsAgent(const Command& command) {
    return std::holds_alternative<SendSignal>(command) || std::holds_alternative<Menu>(command) ||
           (std::holds_alternative<Show>(command) && std::get<Show>(command).what == Show::What::status);
}

}  // namespace

std::uint64_t ScenarioRunner::freshSender() {
    while (givenAhead_.contains(nextFresh_)) ++nextFresh_;
    givenAhead_.erase(givenAhead_.begin(), givenAhead_.upper_bound(nextFresh_));
    return nextFresh_++;
}

std::optional<std::string> ScenarioRunner::prepare(Command& command) {
    if (auto* device = std::get_if<PlugDevice>(&command)) {
        if (auto found = devices_.find(device->name); found != devices_.end() && found->second.plugged) {
            return "device " + device->name + " is already plugged in";
        }
        if (device->senderGiven) {
            if (auto other = pluggedSenders_.find(device->sender); other != pluggedSenders_.end()) {
                return "sender ID " + std::to_string(device->sender) + " is already device " + other->second + "'s";
            }
        } else {
            device->sender = freshSender();
        }
        return std::nullopt;
    }
    if (auto* unplug = std::get_if<UnplugDevice>(&command)) {
        const auto found = devices_.find(unplug->name);
        if (found == devices_.end()) return "no device is named " + unplug->name;
        if (!found->second.plugged) return "device " + unplug->name + " is already unplugged";
        unplug->sender = found->second.sender;
        return std::nullopt;
    }
    if (auto* input = std::get_if<MouseInput>(&command)) {
        if (!input->device.empty()) {
            // An unplugged device's name still gives its old sender ID: an
            // event that arrives after its device has gone.
            const auto found = devices_.find(input->device);
            if (found == devices_.end()) return "no device is named " + input->device;
            input->sender = found->second.sender;
        }
        return std::nullopt;
    }
    if (std::holds_alternative<Launch>(command) && machine_.agentRunning()) {
        return "the agent is already running";
    }
    if (needsAgent(command) && !machine_.agentRunning()) {
        return "no agent is running (launch it first)";
    }
    return std::nullopt;
}

std::optional<Diagnostic> ScenarioRunner::run(const ScenarioCommand& scenarioCommand,
                                              TranscriptSink& transcript) {
    Command command = scenarioCommand.command;
    std::optional<std::string> error = prepare(command);
    if (!error) error = machine_.execute(command, transcript);
    if (error) return Diagnostic{fileName_, scenarioCommand.line, *error};

    // Only what the machine accepted changes the names.
    if (const auto* device = std::get_if<PlugDevice>(&command)) {
        devices_[device->name] = Device{device->sender, true};
        pluggedSenders_[device->sender] = device->name;
        if (device->sender >= nextFresh_) givenAhead_.insert(device->sender);
    } else if (const auto* unplug = std::get_if<UnplugDevice>(&command)) {
        devices_[unplug->name].plugged = false;
        pluggedSenders_.erase(unplug->sender);
    }
    return std::nullopt;
}

}  // namespace simulator
