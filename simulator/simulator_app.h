// halvorin-sim as a whole: its options, its run modes and its exit status,
// over whatever Platform supplies the machines.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "simulator/machine.h"

namespace simulator {

struct Streams {
    int in;  // standard input's descriptor: read a piece at a time as it comes
    std::ostream& out;
    std::ostream& err;
};

// `arguments` leaves out the program's name. Returns the exit status.
int runSimulator(const std::vector<std::string>& arguments, Platform& platform, const Streams& streams);

}  // namespace simulator
