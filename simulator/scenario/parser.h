// The grammar of each command: arguments of one line to a Command.
#pragma once

#include <string_view>
#include <vector>

#include "simulator/scenario/command.h"
#include "simulator/scenario/lexer.h"

namespace simulator::scenario {

// One command of the language, as errors and --help show it.
struct CommandUsage {
    std::string_view name;
    std::string_view usage;  // e.g. "trust on|off"
    std::string_view what;   // what it does, in a few words
};

// Every command, in a fixed order.
std::vector<CommandUsage> commandUsages();

// The command the arguments name, by its table of commands. Throws
// SyntaxError.
Command parseCommand(const std::vector<Argument>& arguments);

// A property's value as written: "string", integer, fraction, true, false or
// data:HEX. Throws SyntaxError.
Value parseValue(const Atom& atom);

}  // namespace simulator::scenario
