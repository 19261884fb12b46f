#include "tests/simulator/fake_machine.h"

#include "simulator/machine/transcript_format.h"
#include "tests/simulator/command_text.h"

namespace halvorin::testing {

using namespace simulator;
using namespace simulator::machine;
using namespace simulator::scenario;

void FakeMachine::end(TranscriptSink& transcript) {
    transcript.add(exitLine(0));
    running_ = false;
    menuOpen_ = false;
}

std::optional<std::string> FakeMachine::execute(const Command& command, TranscriptSink& transcript) {
    if (const auto* menu = std::get_if<Menu>(&command); menu && menu->action == Menu::Action::close && !menuOpen_) {
        return "the menu is not open";
    }
    transcript.add("fake: " + describe(command));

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
        if (terminationRequested_ && running_ && wait->seconds >= 1.0) end(transcript);
    } else if (const auto* menu = std::get_if<Menu>(&command)) {
        if (menu->action == Menu::Action::open) {
            menuOpen_ = true;
        } else if (menu->action == Menu::Action::close) {
            menuOpen_ = false;
        } else if (menu->row == kRowQuit) {
            end(transcript);
        } else if (menu->row == kRowSettings && trusted_) {
            transcript.add(hiddenRowLine(kRowSettings));
        } else if (menu->row == kRowToggle) {
            const bool disabled = !defaults_["remappingDisabled"];
            defaults_["remappingDisabled"] = disabled;
            transcript.add(defaultLine("remappingDisabled", disabled));
        }
    } else if (const auto* show = std::get_if<Show>(&command)) {
        if (show->what == Show::What::tap) {
            transcript.add(tapLine(TapState::absent));
        } else if (show->what == Show::What::defaults) {
            for (const auto& [key, value] : defaults_) transcript.add(defaultLine(key, value));
        } else {
            const std::string tooltip = "Halvorin \u2014 Waiting for Accessibility permission";
            transcript.add(statusLine({StatusView::Icon::inactive, tooltip, tooltip}));
            transcript.add(menuRowLine({1, false, "Waiting for Accessibility permission", "", false}));
            transcript.add(menuRowLine({2, false, "CadMouse right-click \u2192 middle-click", "", false}));
            transcript.add(menuRowLine({3, true, "", "", false}));
            transcript.add(menuRowLine({4, false, "Disable", "", false}));
            transcript.add(menuRowLine({5, false, "Open Accessibility Settings\u2026", "", trusted_}));
            transcript.add(menuRowLine({6, true, "", "", false}));
            transcript.add(menuRowLine({7, false, "Quit Halvorin", "q", false}));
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
