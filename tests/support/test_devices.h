// The pointing devices the tests, the model and the fuzzers plug in, as
// their HID devices describe themselves: the five properties the rules read.
// The CadMice in several spellings the rules accept, and the devices that are
// not CadMice, the look-alikes among them.
#pragma once

#include <string>

#include "platform/sim/control/property_values.h"

namespace halvorin::testing {

// A CadMouse, by default the wired one; any product name and transport.
sim::PropertyList cadMouse(const std::string& product = "CadMouse", const std::string& transport = "USB");
// The CadMouse Pro Wireless, its product name with the maker's in front.
sim::PropertyList cadMouseProWireless();
// A CadMouse whose texts need trimming and lower-casing before they match.
sim::PropertyList cadMouseOddlySpelled();

// Not CadMice.
sim::PropertyList trackpad();          // Apple's Magic Trackpad
sim::PropertyList otherMakersMouse();  // a Logitech mouse
sim::PropertyList lookalike();         // 3Dconnexion, a product whose name only begins with CadMouse
sim::PropertyList spaceMouse();        // 3Dconnexion, but not a mouse (usage 8)

}  // namespace halvorin::testing
