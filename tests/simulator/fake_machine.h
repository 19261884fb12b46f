// A stand-in for the simulated machine: it echoes every command it is given
// as `fake: COMMAND`, as the scenario printer writes it, with ` (sender ID)`
// after it where the front end filled a sender in, and keeps just enough
// state (an agent that runs and
// ends, stored defaults, a one-tick timer in real time, a menu that can be
// open) to drive every path of the front end.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "simulator/machine.h"

namespace halvorin::testing {

class FakeMachine final : public simulator::Machine {
public:
    explicit FakeMachine(simulator::TimeMode time, std::vector<std::string> notices = {})
        : time_(time), notices_(std::move(notices)) {}

    std::optional<std::string> execute(const simulator::scenario::Command& command,
                                       simulator::TranscriptSink& transcript) override;
    std::chrono::nanoseconds clockLeft() const override { return clockLeft_; }
    bool agentRunning() const override { return running_; }
    std::optional<std::chrono::steady_clock::time_point> nextTimerDue() const override;
    void runDueTimers(simulator::TranscriptSink& transcript) override;
    std::vector<std::string> takeNotices() override { return std::exchange(notices_, {}); }

    // How often the real-time timer fires.
    static constexpr std::chrono::milliseconds kTick{20};

private:
    void end(simulator::TranscriptSink& transcript);

    simulator::TimeMode time_;
    std::vector<std::string> notices_;
    // As much as the real clock has, so that a wait can be sliced.
    std::chrono::nanoseconds clockLeft_{INT64_MAX};
    std::map<std::string, bool> defaults_;
    bool running_ = false;
    bool trusted_ = false;
    bool menuOpen_ = false;
    bool terminationRequested_ = false;
    std::chrono::steady_clock::time_point nextTick_{};
};

class FakePlatform final : public simulator::Platform {
public:
    std::unique_ptr<simulator::Machine> newMachine(simulator::TimeMode time, const std::optional<std::string>& defaultsFile,
                                        std::string& error) override;
    // The defaults file each machine was given, in order.
    std::vector<std::optional<std::string>> defaultsFiles;
    std::optional<std::vector<std::uint8_t>> statusIconPNG(bool active, int scale, std::string& error) override;

    int machinesMade = 0;
    bool failIcons = false;
    // What each machine has to say as it starts.
    std::vector<std::string> notices;
};

}  // namespace halvorin::testing
