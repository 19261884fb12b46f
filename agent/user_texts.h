// Every text the agent shows or stores, in one place: the fixed English
// literals of the status item, its menu and its setting, made into platform
// strings once for the life of the process.
#pragma once

#include "platform/core_foundation.h"

namespace halvorin {

struct UserTexts {
    // State texts, shown in the first menu row and the tooltip.
    mac::NSStringRef stateEnabled = mac::constantString("Enabled");
    mac::NSStringRef stateNoTap = mac::constantString("Mouse event access unavailable");
    mac::NSStringRef stateWaiting = mac::constantString("Waiting for Accessibility permission");
    mac::NSStringRef stateDisabled = mac::constantString("Disabled");

    mac::NSStringRef tooltipPrefix = mac::constantString("Halvorin \u2014 ");

    // Menu rows.
    mac::NSStringRef description = mac::constantString("CadMouse right-click \u2192 middle-click");
    mac::NSStringRef disable = mac::constantString("Disable");
    mac::NSStringRef enable = mac::constantString("Enable");
    mac::NSStringRef openSettings = mac::constantString("Open Accessibility Settings\u2026");
    mac::NSStringRef quit = mac::constantString("Quit Halvorin");
    mac::NSStringRef quitKey = mac::constantString("q");
    mac::NSStringRef noKey = mac::constantString("");

    // The stored setting says the opposite of `enabled`, so that an absent
    // key means remapping is on.
    mac::NSStringRef remappingDisabledKey = mac::constantString("remappingDisabled");

    // The Accessibility section of the privacy settings.
    mac::NSStringRef accessibilitySettingsURL =
        mac::constantString("x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility");
};

const UserTexts& userTexts();

}  // namespace halvorin
