#include "engine/held_button_release.h"

#include "engine/process_state.h"

namespace halvorin {

void releaseHeldMiddleButton() {
    if (heldSender == 0) {
        return;
    }
    // Forget the holder first, so that it is forgotten even when no release
    // can be posted.
    heldSender = 0;

    // The release goes where the cursor is now, with the keys held now.
    mac::CGEventRef current = mac::CGEventCreate(nullptr);
    const mac::CGPoint position = current != nullptr ? mac::CGEventGetLocation(current) : mac::CGPointZero;

    mac::CGEventRef release = mac::CGEventCreateMouseEvent(nullptr, mac::kCGEventOtherMouseUp, position,
                                                           mac::kCGMouseButtonCenter);
    if (release == nullptr) {
        if (current != nullptr) {
            mac::CFRelease(current);
        }
        return;
    }
    if (current != nullptr) {
        mac::CGEventSetFlags(release, mac::CGEventGetFlags(current));
    }
    mac::CGEventPost(mac::kCGSessionEventTap, release);

    mac::CFRelease(release);
    if (current != nullptr) {
        mac::CFRelease(current);
    }
}

}  // namespace halvorin
