// The simulated unified log, from outside the agent: the machine-wide
// switch for informational messages. Messages themselves go to
// sim::Journal as log observations, under their category.
#pragma once

namespace sim {

// Whether informational messages are recorded (and formatted) at all;
// on by default.
void setInfoLogging(bool on);
bool infoLogging();

}  // namespace sim
