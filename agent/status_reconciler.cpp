#include "agent/agent_main.h"
#include "agent/app_delegate.h"
#include "agent/status_icon.h"
#include "agent/user_texts.h"
#include "device/cadmouse_classifier.h"
#include "engine/event_tap.h"
#include "engine/held_button_release.h"
#include "engine/process_state.h"

namespace halvorin {

void AppDelegate::checkStatus(mac::NSObjectRef /*sender*/) {
    if (terminationRequested.load() != 0) {
        // The termination sequence takes the tap down and releases the button.
        mac::terminate(mac::NSApp(), nullptr);
        return;
    }

    const bool trusted = mac::AXIsProcessTrusted();
    const bool active = trusted && enabled();

    if (!active && eventTap != nullptr) {
        // Release first: once the tap is gone its release would never be seen.
        releaseHeldMiddleButton();
        removeEventTap();
    }

    // A holder that was unplugged no longer has a registry entry.
    if (heldSender != 0 && !isCadMouseSender(heldSender)) {
        releaseHeldMiddleButton();
    }

    if (active && eventTap == nullptr) {
        installEventTap();
    }

    const bool tapActive = isEventTapActive();

    const UserTexts& texts = userTexts();
    mac::NSStringRef state;
    if (!enabled()) {
        state = texts.stateDisabled;
    } else if (tapActive) {
        state = texts.stateEnabled;
    } else if (trusted) {
        state = texts.stateNoTap;
    } else {
        state = texts.stateWaiting;
    }

    mac::setTitle(stateItem(), state);
    mac::setTitle(toggleItem(), enabled() ? texts.disable : texts.enable);

    mac::NSStatusBarButtonRef statusButton = mac::button(status());
    mac::setImage(statusButton, statusIconForState(tapActive));
    mac::setToolTip(statusButton, mac::stringByAppendingString(texts.tooltipPrefix, state));
    mac::setAccessibilityLabel(statusButton, mac::toolTip(statusButton));

    // The way to the settings is offered only while it could help.
    mac::setHidden(permissionItem(), tapActive || !enabled());
}

}  // namespace halvorin
