// The machine's fault switches: each makes one kind of call the agent makes
// fail from now on, as the real call can, until it is switched off again.
// Input from devices and the machine's own work are never affected. All are
// off on a machine that has just booted.
#pragma once

#include <cstddef>

namespace sim {

enum class Fault {
    tapCreate,      // CGEventTapCreate returns null
    runLoopSource,  // CFMachPortCreateRunLoopSource returns null
    currentEvent,   // CGEventCreate returns null
    mouseEvent,     // CGEventCreateMouseEvent returns null
    propertyCopy,   // IORegistryEntryCreateCFProperties fails (kIOReturnError, no dictionary)
    imageCreation,  // imageWithSize returns null
    symbolImages,   // the system has no symbol images: imageWithSystemSymbolName returns null
    count_          // not a fault: the number of them
};

void setFault(Fault fault, bool on);
bool faultActive(Fault fault);

}  // namespace sim
