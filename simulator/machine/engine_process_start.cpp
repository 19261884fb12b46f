#include "agent/agent_main.h"
#include "engine/process_state.h"
#include "platform/sim/control/lifetime.h"
#include "simulator/machine/process_start.h"
#include "simulator/machine/process_variables.h"

namespace simulator::machine {

void resetEngineVariables() {
    halvorin::heldSender = 0;
    halvorin::eventTap = nullptr;
    halvorin::mappingLog = nullptr;
}

void startEngineProcess() {
    sim::endProcess();
    resetEngineVariables();
    // The bundle identifier is a constant of the agent's header alone, so
    // naming it links nothing of the agent.
    halvorin::openMappingLog(halvorin::kBundleIdentifier);
}

}  // namespace simulator::machine
