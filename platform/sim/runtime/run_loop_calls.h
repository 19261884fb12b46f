#pragma once

#include "engine/quartz_event_services.h"

namespace sim {

// Runs the main run loop in `mode` for `seconds` of virtual time, firing
// what falls due; the result CFRunLoopRunInMode gives. The common modes are
// a set to register for, not a mode to run in: asked for, it stops.
mac::CFRunLoopRunResult runMainLoop(mac::CFRunLoopMode mode, double seconds);

}  // namespace sim
