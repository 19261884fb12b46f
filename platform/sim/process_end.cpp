#include "platform/sim/process_end.h"

#include "platform/sim/appkit_control.h"
#include "platform/sim/io_registry.h"
#include "platform/sim/object.h"
#include "platform/sim/run_loop.h"
#include "platform/sim/window_server.h"

namespace sim {

void endProcess() {
    resetAppKitForNewProcess();
    resetWindowServerForNewProcess();
    resetRegistryForNewProcess();
    RunLoop::main().reset();
    Ledger::instance().reclaimAll();
}

}  // namespace sim
