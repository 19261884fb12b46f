// The grammar of each command: arguments of one line to a Command.
#pragma once

#include <vector>

#include "simulator/scenario/command.h"
#include "simulator/scenario/lexer.h"

namespace simulator::scenario {

// Throws SyntaxError.
Command parseCommand(const std::vector<Argument>& arguments);

// A property's value as written: "string", integer, fraction, true, false or
// data:HEX. Throws SyntaxError.
Value parseValue(const Atom& atom);

}  // namespace simulator::scenario
