// Defaults domains of their own, as a program other than the agent opens
// them (NSUserDefaults' initWithSuiteName:) and writes them with typed
// values. They belong to the machine and live in memory for the run; the
// defaults file holds only the agent's own domain (control/appkit.h).
// boolForKey and setBool work on them too, and boolForKey coerces a stored
// number or string to a boolean as the platform does.
#pragma once

#include <string_view>

#include "agent/appkit_services.h"

namespace sim {

// The bundle identifier of the one application the simulated Mac runs, the
// agent: the name of its own defaults domain (the store of control/appkit.h)
// and of its process among the running applications. It must be the agent's
// own (agent/agent_main.h); the simulator checks that it is.
inline constexpr std::string_view kAgentBundleIdentifier = "org.halvorin.agent";

// New defaults over the domain of that name, owned by the caller (CFRelease
// it); null for an empty name. The domain itself outlives the object.
mac::NSUserDefaultsRef newUserDefaultsWithSuiteName(std::string_view suiteName);

// Typed writes to such a domain. setObjectForKey takes a string or a number
// (a null value removes the key). Any of them on the standard defaults, or
// setObjectForKey with another kind of value, aborts: neither is modelled.
void setIntegerForKey(mac::NSUserDefaultsRef defaults, long long value, mac::NSStringRef key);
void setDoubleForKey(mac::NSUserDefaultsRef defaults, double value, mac::NSStringRef key);
void setObjectForKey(mac::NSUserDefaultsRef defaults, mac::NSObjectRef value, mac::NSStringRef key);

// Forgets every value of the domain of that name.
void removePersistentDomainForName(std::string_view domainName);

}  // namespace sim
