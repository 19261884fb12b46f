// The Machine that halvorin-sim drives: the real agent (engine, device,
// agent) on the simulated platform, with the machine's devices, trust,
// cursor, faults and defaults as a scenario sets them.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/sim/control/journal.h"
#include "simulator/machine.h"
#include "simulator/machine/agent_process.h"

namespace simulator::machine {

class SimulatedMachine final : public Machine {
public:
    // The machine as at boot, its defaults in memory.
    explicit SimulatedMachine(TimeMode time);
    ~SimulatedMachine() override;

    // Keeps the defaults in `path` from now on (Platform::newMachine).
    // Returns why the file cannot be used, and then nothing changed; a file
    // that reads as damaged is a notice.
    std::optional<std::string> keepDefaultsIn(const std::string& path);

    std::optional<std::string> execute(const scenario::Command& command, TranscriptSink& transcript) override;
    std::chrono::nanoseconds clockLeft() const override;
    bool agentRunning() const override { return process_.running(); }
    std::optional<std::chrono::steady_clock::time_point> nextTimerDue() const override;
    void runDueTimers(TranscriptSink& transcript) override;
    std::vector<std::string> takeNotices() override { return std::exchange(notices_, {}); }

    // See AgentProcess::setEndInspector.
    void setProcessEndInspector(std::function<void()> inspect) { process_.setEndInspector(std::move(inspect)); }

    // Called with every observation of the journal as it goes into the
    // transcript, for harnesses that compare observations themselves: the
    // journal keeps nothing once it has been drained.
    void setObservationInspector(std::function<void(const sim::Observation&)> inspect) {
        observationInspector_ = std::move(inspect);
    }

private:
    struct Visit;
    // Runs `work` where it belongs: in the agent's main loop while an agent
    // runs, directly on the machine otherwise.
    void onMainThread(const std::function<void()>& work);
    void drainJournal(TranscriptSink& transcript);
    void syncClock();
    double secondsSinceBoot() const;
    std::optional<std::string> wait(std::chrono::nanoseconds duration);

    TimeMode time_;
    std::chrono::steady_clock::time_point boot_;
    AgentProcess process_;
    std::vector<std::string> notices_;
    std::function<void(const sim::Observation&)> observationInspector_;
};

}  // namespace simulator::machine
