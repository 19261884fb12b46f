// The Platform that halvorin-sim runs on: the agent over platform/sim/.
#pragma once

#include "simulator/machine.h"

namespace scenario {

Platform& simulatedPlatform();

}  // namespace scenario
