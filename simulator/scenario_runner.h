// One command onto the machine: device names resolved to sender IDs, fresh
// IDs picked, and the one check of whether a command may run now (a name
// not defined, an agent command with no agent, a second launch), before the
// machine, which trusts it, sees the command. The command loop and the
// model test run every command through it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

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
    // The name of the device each plugged-in sender ID is.
    std::unordered_map<std::uint64_t, std::string> pluggedSenders_;
    // IDs given with sender= that fresh IDs have yet to skip: the fresh ones
    // count up, so nothing below nextFresh_ needs remembering.
    std::set<std::uint64_t> givenAhead_;
    std::uint64_t nextFresh_ = kFirstFreshSender;
};

}  // namespace simulator
