#include "platform/sim/control/lifetime.h"

#include "platform/sim/control/io_registry.h"
#include "platform/sim/runtime/machine_state.h"
#include "platform/sim/control/object.h"

namespace sim {

void bootMachine() {
    endProcess();
    machineState() = MachineState{};
    // The faults the ledger counted belong to the machine's history, as the
    // registry's do: kept over the end of a process, gone at a boot.
    Ledger::instance().forgetFaults();
}

void endProcess() {
    // The bookkeeping first, so that the objects reclaimed below find no
    // list that still names them.
    processState() = ProcessState{};
    forgetProcessReferences();
    Ledger::instance().reclaimAll();
}

}  // namespace sim
