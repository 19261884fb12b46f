#include "simulator/machine/process_start.h"

#include "agent/agent_main.h"
#include "agent/status_icon.h"
#include "engine/process_state.h"

namespace simulator::machine {

void resetAgentProcessWideState() {
    halvorin::heldSender = 0;
    halvorin::eventTap = nullptr;
    halvorin::mappingLog = nullptr;
    halvorin::terminationRequested.store(0);
    halvorin::statusIconCache = {nullptr, nullptr};
}

}  // namespace simulator::machine
