// The engine's process-wide variables put back to their initial values, for
// both process starts (process_start.h); nothing else calls it.
#pragma once

namespace simulator::machine {

void resetEngineVariables();

}  // namespace simulator::machine
