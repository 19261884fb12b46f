#include "agent/agent_main.h"
#include "agent/status_icon.h"
#include "platform/sim/control/lifetime.h"
#include "simulator/machine/process_start.h"
#include "simulator/machine/process_variables.h"

namespace simulator::machine {

void startAgentProcess() {
    sim::endProcess();
    resetEngineVariables();
    halvorin::terminationRequested.store(0);
    halvorin::statusIconCache = {nullptr, nullptr};
}

}  // namespace simulator::machine
