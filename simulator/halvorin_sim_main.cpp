// halvorin-sim: the agent on a simulated macOS, driven by a scenario.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "simulator/machine/simulated_platform.h"
#include "simulator/simulator_app.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const simulator::Streams streams{STDIN_FILENO, std::cout, std::cerr};
    return simulator::runSimulator(arguments, simulator::machine::simulatedPlatform(), streams);
}
