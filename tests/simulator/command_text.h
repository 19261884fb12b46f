// A command written back as canonical scenario text, every default spelled
// out, so that tests can compare what the reader made of a line.
#pragma once

#include <string>

#include "simulator/scenario/command.h"

namespace halvorin::testing {

std::string describe(const simulator::scenario::Command& command);

}  // namespace halvorin::testing
