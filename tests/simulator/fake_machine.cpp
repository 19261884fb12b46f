#include "tests/simulator/fake_machine.h"

#include <variant>

#include "simulator/machine/transcript_format.h"
#include "simulator/scenario/printer.h"

namespace halvorin::testing {

using namespace simulator;
using namespace simulator::machine;
using namespace simulator::scenario;

namespace {

// The fake agent's menu, as the real agent builds it.
enum class FakeRow { state = 1, description, firstSeparator, toggle, settings, secondSeparator, quit };

FakeRow rowOf(const MenuRow& row) {
    if (const auto* number = std::get_if<std::uint64_t>(&row)) return static_cast<FakeRow>(*number);
    switch (std::get<RowName>(row)) {
        case RowName::state: return FakeRow::state;
        case RowName::description: return FakeRow::description;
        case RowName::toggle: return FakeRow::toggle;
        case RowName::settings: return FakeRow::settings;
        case RowName::quit: return FakeRow::quit;
    }
    return FakeRow::state;
}

// The sender the front end filled in, where it did.
std::optional<std::uint64_t> filledInSender(const Command& command) {
    if (const auto* device = std::get_if<PlugDevice>(&command); device && !device->senderGiven) return device->sender;
    if (const auto* unplug = std::get_if<UnplugDevice>(&command)) return unplug->sender;
    if (const auto* input = std::get_if<MouseInput>(&command); input && !input->device.empty()) return input->sender;
    return std::nullopt;
}

sim::StatusSnapshot::Row row(std::string title, std::string key = "", bool hidden = false) {
    sim::StatusSnapshot::Row row;
    row.title = std::move(title);
    row.keyEquivalent = std::move(key);
    row.hidden = hidden;
    return row;
}

sim::StatusSnapshot::Row separator() {
    sim::StatusSnapshot::Row row;
    row.separator = true;
    return row;
}

}  // namespace

void FakeMachine::end(TranscriptSink& transcript) {
    transcript.add(exitLine(0));
    running_ = false;
    menuOpen_ = false;
}

std::optional<std::string> FakeMachine::execute(const Command& command, TranscriptSink& transcript) {
    if (const auto* menu = std::get_if<Menu>(&command); menu && menu->action == Menu::Action::close && !menuOpen_) {
        return "the menu is not open";
    }
    std::string echo = "fake: " + commandText(command);
    if (const auto sender = filledInSender(command)) echo += " (sender " + std::to_string(*sender) + ")";
    transcript.add(std::move(echo));

    if (std::holds_alternative<Launch>(command)) {
        running_ = true;
        terminationRequested_ = false;
        nextTick_ = std::chrono::steady_clock::now() + kTick;
    } else if (const auto* trust = std::get_if<SetTrust>(&command)) {
        trusted_ = trust->trusted;
    } else if (const auto* set = std::get_if<SetDefault>(&command)) {
        if (set->value) {
            defaults_[set->key] = *set->value;
        } else {
            defaults_.erase(set->key);
        }
    } else if (std::holds_alternative<SendSignal>(command)) {
        terminationRequested_ = true;
    } else if (const auto* wait = std::get_if<Wait>(&command)) {
        clockLeft_ -= wait->duration;
        if (terminationRequested_ && running_ && wait->duration >= std::chrono::seconds(1)) end(transcript);
    } else if (const auto* menu = std::get_if<Menu>(&command)) {
        if (menu->action == Menu::Action::open) {
            menuOpen_ = true;
        } else if (menu->action == Menu::Action::close) {
            menuOpen_ = false;
        } else if (rowOf(menu->row) == FakeRow::quit) {
            end(transcript);
        } else if (rowOf(menu->row) == FakeRow::settings && trusted_) {
            transcript.add(hiddenRowLine(static_cast<std::size_t>(FakeRow::settings)));
        } else if (rowOf(menu->row) == FakeRow::toggle) {
            const bool disabled = !defaults_["remappingDisabled"];
            defaults_["remappingDisabled"] = disabled;
            transcript.add(defaultLine("remappingDisabled", disabled));
        }
    } else if (const auto* show = std::get_if<Show>(&command)) {
        if (show->what == Show::What::tap) {
            transcript.add(tapLine(sim::TapState::absent));
        } else if (show->what == Show::What::defaults) {
            for (const auto& [key, value] : defaults_) transcript.add(defaultLine(key, value));
        } else {
            sim::StatusSnapshot status;
            status.hasToolTip = status.hasLabel = true;
            status.toolTip = status.label = "Halvorin \u2014 Waiting for Accessibility permission";
            status.rows = {row("Waiting for Accessibility permission"),
                           row("CadMouse right-click \u2192 middle-click"),
                           separator(),
                           row("Disable"),
                           row("Open Accessibility Settings\u2026", "", trusted_),
                           separator(),
                           row("Quit Halvorin", "q")};
            transcript.add(statusLine(status, IconShown::inactive));
            for (std::size_t number = 1; number <= status.rows.size(); ++number) {
                transcript.add(menuRowLine(number, status.rows[number - 1]));
            }
        }
    }
    return std::nullopt;
}

std::optional<std::chrono::steady_clock::time_point> FakeMachine::nextTimerDue() const {
    if (time_ != TimeMode::realTime || !running_) return std::nullopt;
    return nextTick_;
}

void FakeMachine::runDueTimers(TranscriptSink& transcript) {
    if (!running_ || std::chrono::steady_clock::now() < nextTick_) return;
    nextTick_ += kTick;
    transcript.add("fake: tick");
    if (terminationRequested_) end(transcript);
}

std::unique_ptr<Machine> FakePlatform::newMachine(TimeMode time, const std::optional<std::string>& defaultsFile,
                                                  std::string&) {
    ++machinesMade;
    defaultsFiles.push_back(defaultsFile);
    return std::make_unique<FakeMachine>(time, notices);
}

std::optional<std::vector<std::uint8_t>> FakePlatform::statusIconPNG(bool active, int scale, std::string& error) {
    if (failIcons) {
        error = "no drawing today";
        return std::nullopt;
    }
    const std::string text = std::string("PNG ") + (active ? "active" : "inactive") + " " + std::to_string(scale);
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

}  // namespace halvorin::testing
