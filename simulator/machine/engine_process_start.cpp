#include "engine/process_state.h"
#include "simulator/machine/process_start.h"

namespace simulator::machine {

void resetEngineProcessState() {
    halvorin::heldSender = 0;
    halvorin::eventTap = nullptr;
    halvorin::mappingLog = nullptr;
}

}  // namespace simulator::machine
