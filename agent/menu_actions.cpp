#include "agent/app_delegate.h"
#include "agent/user_texts.h"

namespace halvorin {

void AppDelegate::toggleEnabled(mac::NSObjectRef /*sender*/) {
    setEnabled(!enabled());
    // Stored before the reconciliation, so the choice survives even a quit
    // that the reconciliation itself starts.
    mac::setBool(mac::standardUserDefaults(), !enabled(), userTexts().remappingDisabledKey);
    checkStatus(nullptr);
}

void AppDelegate::openPermissions(mac::NSObjectRef /*sender*/) {
    // Nothing else changes here: the next timer tick sees a change of trust.
    mac::openURL(mac::sharedWorkspace(), mac::URLWithString(userTexts().accessibilitySettingsURL));
}

}  // namespace halvorin
