/*
 * Hands out the single machine and process states; the fault switches sit in the machine's, so
 * ending a process leaves them set.
 */
#include "platform/sim/runtime/machine_state.h"

namespace sim {

MachineState& machineState() {
    static auto* state = new MachineState;
    return *state;
}

ProcessState& processState() {
    static auto* state = new ProcessState;
    return *state;
}

void setFault(Fault fault, bool on) { machineState().faults[static_cast<std::size_t>(fault)] = on; }

bool faultActive(Fault fault) { return machineState().faults[static_cast<std::size_t>(fault)]; }

}  // namespace sim
