// Runs commands on a machine: resolves device names to sender IDs, picks
// fresh IDs, and refuses, before the machine sees it, a command that cannot
// run (a name not defined, an agent command with no agent, a second launch).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "simulator/machine.h"
#include "simulator/scenario/diagnostic.h"
#include "simulator/scenario/reader.h"

namespace simulator {

// Fresh sender IDs count up from here, skipping every ID used in the run.
inline constexpr std::uint64_t kFirstFreshSender = 0x100000100;

class ScenarioRunner {
public:
    ScenarioRunner(Machine& machine, std::string fileName)
        : machine_(machine), fileName_(std::move(fileName)) {}

    // Checks the command, fills in its sender IDs and has the machine carry
    // it out. On an error nothing has been done.
    std::optional<scenario::Diagnostic> run(const scenario::ScenarioCommand& command, TranscriptSink& transcript);

    Machine& machine() { return machine_; }

private:
    std::optional<std::string> prepare(scenario::Command& command);
    std::uint64_t freshSender();

    struct Device {
        std::uint64_t sender = 0;
        bool plugged = false;
    };
    Machine& machine_;
    std::string fileName_;
    std::map<std::string, Device> devices_;
    std::set<std::uint64_t> usedSenders_;
    std::uint64_t nextFresh_ = kFirstFreshSender;
};

// Each command's transcript, in order; when a command failed, the error and
// the transcripts of the commands before it.
struct RunOutcome {
    std::vector<std::vector<std::string>> transcripts;
    std::optional<scenario::Diagnostic> error;
};

// Runs the whole scenario; every line also goes to `live` (if given) as it
// is observed.
RunOutcome runScenario(const scenario::Scenario& scenario, Machine& machine, TranscriptSink* live);

}  // namespace simulator
