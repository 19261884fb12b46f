#include "agent/agent_main.h"
#include "agent/status_icon.h"
#include "simulator/machine/process_start.h"

namespace simulator::machine {

void resetAgentProcessState() {
    resetEngineProcessState();
    halvorin::terminationRequested.store(0);
    halvorin::statusIconCache = {nullptr, nullptr};
}

}  // namespace simulator::machine
