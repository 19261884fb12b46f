#include "agent/app_delegate.h"
#include "engine/event_tap.h"
#include "engine/held_button_release.h"
#include "engine/process_state.h"

namespace halvorin {

void AppDelegate::applicationWillTerminate(mac::NSObjectRef /*notification*/) {
    mac::invalidate(timer());
    if (eventTap != nullptr) {
        removeEventTap();
    }
    // After the tap is gone, so no press can be converted in between.
    releaseHeldMiddleButton();
}

}  // namespace halvorin
