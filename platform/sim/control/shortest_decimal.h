// Doubles as the simulator prints them: the fewest digits that read back as
// the same double, in plain or exponent notation, whichever is shorter.
#pragma once

#include <string>

namespace sim {

// 100, 0.1, 1e+21, 1e-07, -0, 5e-324: what printf's %f or %e would print
// with just enough digits, the shorter of the two (plain on a tie).
std::string shortestDecimal(double value);

}  // namespace sim
