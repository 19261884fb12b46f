// The agent's one delegate class: the launch sequence, the menu actions, the
// one-second reconciliation and the termination sequence, with the
// properties they share. Each part is defined in a file of its own, named
// beside its methods below.
#pragma once

#include <atomic>

#include "agent/appkit_services.h"

namespace halvorin {

class AppDelegate final : public mac::ApplicationDelegate {
public:
    AppDelegate() = default;
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;
    ~AppDelegate() = default;

    // launch_sequence.cpp: reads the stored setting, builds the status item
    // and its menu, starts the status timer, asks for Accessibility trust if
    // needed, reconciles.
    void applicationDidFinishLaunching(mac::NSObjectRef notification) override;
    // menu_actions.cpp: switches remapping on or off, stores the choice,
    // reconciles.
    void toggleEnabled(mac::NSObjectRef sender) override;
    // menu_actions.cpp: opens the Accessibility section of the privacy
    // settings.
    void openPermissions(mac::NSObjectRef sender) override;
    // status_reconciler.cpp: brings the tap in line with trust and setting,
    // and shows the state.
    void checkStatus(mac::NSObjectRef sender) override;
    // termination.cpp: stops the timer, removes the tap, releases a held
    // button.
    void applicationWillTerminate(mac::NSObjectRef notification) override;

    // Properties. Each read or write is indivisible; only the main thread
    // touches them.
    mac::NSStatusItemRef status() const { return status_.get(); }
    void setStatus(mac::NSStatusItemRef value) { status_ = mac::Strong<mac::NSStatusItemRef>::retain(value); }
    mac::NSMenuItemRef stateItem() const { return stateItem_.get(); }
    void setStateItem(mac::NSMenuItemRef value) { stateItem_ = mac::Strong<mac::NSMenuItemRef>::retain(value); }
    mac::NSMenuItemRef toggleItem() const { return toggleItem_.get(); }
    void setToggleItem(mac::NSMenuItemRef value) { toggleItem_ = mac::Strong<mac::NSMenuItemRef>::retain(value); }
    mac::NSMenuItemRef permissionItem() const { return permissionItem_.get(); }
    void setPermissionItem(mac::NSMenuItemRef value) {
        permissionItem_ = mac::Strong<mac::NSMenuItemRef>::retain(value);
    }
    mac::NSTimerRef timer() const { return timer_.get(); }
    void setTimer(mac::NSTimerRef value) { timer_ = mac::Strong<mac::NSTimerRef>::retain(value); }
    bool enabled() const { return enabled_.load(); }
    void setEnabled(bool value) { enabled_.store(value); }

private:
    // launch_sequence.cpp: the seven rows of the status menu.
    void buildMenu();

    mac::Strong<mac::NSStatusItemRef> status_;
    mac::Strong<mac::NSMenuItemRef> stateItem_;
    mac::Strong<mac::NSMenuItemRef> toggleItem_;
    mac::Strong<mac::NSMenuItemRef> permissionItem_;
    mac::Strong<mac::NSTimerRef> timer_;
    std::atomic<bool> enabled_{false};
};

}  // namespace halvorin
