// Commands written as scenario lines: the inverse of the reader, so that a
// command built in code (a test's, a randomised run's) can be shown, pasted
// into a scenario file and read back as the same command.
#pragma once

#include <string>

#include "simulator/scenario/command.h"

namespace simulator::scenario {

// The command as one line of a scenario, without a line end, in a
// canonical form: arguments in the order the usage lists them, defaults
// left out, numbers in decimal (flags in hexadecimal), strings quoted with
// the scenario's escapes. Reading it back gives the same command, for every
// command the reader can give.
//
// What the front end fills in before a command runs is not part of the
// language and is not written: a sender ID picked fresh for `device`, and
// the sender of a device named in `unplug`, `down`, `drag` and `up`.
std::string commandText(const Command& command);

}  // namespace simulator::scenario
