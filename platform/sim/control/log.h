// The simulated unified log, from outside the agent: the machine-wide
// switch for informational messages. Messages themselves go to
// sim::Journal as log observations, under their category.
#pragma once

#include <cstddef>

namespace sim {

// Whether informational messages are recorded (and formatted) at all;
// on by default.
void setInfoLogging(bool on);
bool infoLogging();

// Calls of os_log_info by the current process, whether recorded or not: a
// caller that tests os_log_info_enabled first makes none while the level is
// off.
std::size_t infoMessageCalls();

}  // namespace sim
