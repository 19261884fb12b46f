#pragma once

#include "platform/core_foundation.h"

namespace sim {

// One query of the process's Accessibility trust, counted. When the process
// is not trusted and the options ask for the prompt, the system's prompt is
// journalled. No options (nullptr) never ask.
bool queryTrust(mac::CFDictionaryRef options);

}  // namespace sim
