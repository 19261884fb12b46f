// The simulated machine the benchmarks run on: a desk with a wired CadMouse,
// a CadMouse whose HID device sits at the far end of the parent walk, a mouse
// of another maker and the built-in keyboard and trackpad, each with a
// property dictionary as large as a real HID device's.
#pragma once

#include <cstdint>

namespace bench {

struct DeskSenders {
    std::uint64_t cadMouse;         // HID device 2 parent steps above the sender
    std::uint64_t distantCadMouse;  // HID device 11 parent steps above the sender
    std::uint64_t otherMaker;       // a Logitech mouse, 2 steps
};

// Boots a fresh machine and plugs the devices in. Informational logging
// stays on, as on a machine nobody has configured. The process that runs on
// it is the caller's to start (simulator/machine/process_start.h).
DeskSenders setUpDesk();

}  // namespace bench
