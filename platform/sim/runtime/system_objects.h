#pragma once

#include <string>
#include <string_view>

#include "platform/sim/control/object.h"
#include "platform/sim/control/property_values.h"

namespace sim {

// The system's process-wide singletons, never counted: the process's
// information and the current application.
Object* processInfoObject();
Object* currentApplicationObject();

// A new array of the running applications with that bundle identifier: the
// agent's while it runs and the identifier is its own, else none.
Array* newRunningApplications(std::string_view bundleIdentifier);

// A new reference of the caller's to a preference's value, or null: the
// agent's own domain from its defaults, any other from that domain's values.
Object* copyPreference(const std::string& name, const std::string& domain);

}  // namespace sim
