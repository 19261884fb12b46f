// The Machine that halvorin-sim drives: the real agent (engine, device,
// agent) on the simulated platform, with the machine's devices, trust,
// cursor, faults and defaults as a scenario sets them.
#pragma once

#include <chrono>
#include <memory>

#include "simulator/machine.h"
#include "simulator/machine/agent_process.h"

namespace simulator::machine {

class SimulatedMachine final : public Machine {
public:
    // The machine as at boot, its defaults kept in `defaultsFile` or, with
    // none, in memory.
    SimulatedMachine(TimeMode time, const std::optional<std::string>& defaultsFile);
    ~SimulatedMachine() override;

    std::optional<std::string> execute(const scenario::Command& command, TranscriptSink& transcript) override;
    bool agentRunning() const override { return process_.running(); }
    std::optional<std::chrono::steady_clock::time_point> nextTimerDue() const override;
    void runDueTimers(TranscriptSink& transcript) override;

    // See AgentProcess::setEndInspector.
    void setProcessEndInspector(std::function<void()> inspect) { process_.setEndInspector(std::move(inspect)); }

private:
    struct Visit;
    // Runs `work` where it belongs: in the agent's main loop while an agent
    // runs, directly on the machine otherwise.
    void onMainThread(const std::function<void()>& work);
    void drainJournal(TranscriptSink& transcript);
    void syncClock();
    double secondsSinceBoot() const;

    TimeMode time_;
    std::chrono::steady_clock::time_point boot_;
    AgentProcess process_;
    std::size_t journalSeen_ = 0;
};

}  // namespace simulator::machine
