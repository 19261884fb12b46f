// The Platform that halvorin-sim runs on: the agent over platform/sim/.
#pragma once

#include "tools/machine.h"

namespace scenario {

Platform& simulatedPlatform();

}  // namespace scenario
