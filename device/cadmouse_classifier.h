// Is the device behind a sender ID a 3Dconnexion CadMouse, on USB or
// Bluetooth, acting as a mouse? The only place that tells a CadMouse from any
// other pointing device.
#pragma once

#include <cstdint>

namespace halvorin {

// False for 0, for a sender that no longer names a registry entry, and for
// every device whose properties fail a rule. Keeps nothing between calls.
bool isCadMouseSender(std::uint64_t senderID);

}  // namespace halvorin
