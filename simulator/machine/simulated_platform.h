// The Platform that halvorin-sim runs on: the agent over platform/sim/.
#pragma once

#include "simulator/machine.h"

namespace simulator::machine {

Platform& simulatedPlatform();

}  // namespace simulator::machine
