#include "agent/app_delegate.h"
#include "agent/user_texts.h"

namespace halvorin {

void AppDelegate::applicationDidFinishLaunching(mac::NSObjectRef /*notification*/) {
    const UserTexts& texts = userTexts();

    setEnabled(!mac::boolForKey(mac::standardUserDefaults(), texts.remappingDisabledKey));

    setStatus(mac::statusItemWithLength(mac::systemStatusBar(), mac::NSVariableStatusItemLength));
    buildMenu();

    setTimer(mac::scheduledTimerWithTimeInterval(1.0, this, mac::Selector::checkStatus, nullptr, true));
    // Also in the common modes, so that the state keeps up while the status
    // menu is open.
    mac::addTimer(mac::mainRunLoop(), timer(), mac::NSRunLoopCommonModes);

    // Asked once, at launch, and only when the user wants remapping.
    if (enabled() && !mac::AXIsProcessTrusted()) {
        const mac::CFTypeRef values[] = {mac::kCFBooleanTrue};
        const mac::NSStringRef keys[] = {mac::kAXTrustedCheckOptionPrompt};
        mac::AXIsProcessTrustedWithOptions(mac::dictionaryWithObjects(values, keys, 1));
    }

    checkStatus(nullptr);
}

void AppDelegate::buildMenu() {
    const UserTexts& texts = userTexts();
    mac::NSMenuRef menu = mac::newMenu();

    // Placeholders until the first reconciliation, moments later.
    setStateItem(mac::addItemWithTitle(menu, texts.stateWaiting, mac::Selector::none, texts.noKey));
    mac::addItemWithTitle(menu, texts.description, mac::Selector::none, texts.noKey);
    mac::addItem(menu, mac::separatorItem());

    setToggleItem(mac::addItemWithTitle(menu, texts.disable, mac::Selector::toggleEnabled, texts.noKey));
    mac::setTarget(toggleItem(), this);
    setPermissionItem(mac::addItemWithTitle(menu, texts.openSettings, mac::Selector::openPermissions, texts.noKey));
    mac::setTarget(permissionItem(), this);
    mac::addItem(menu, mac::separatorItem());

    mac::NSMenuItemRef quit = mac::addItemWithTitle(menu, texts.quit, mac::Selector::terminate, texts.quitKey);
    mac::setTarget(quit, mac::NSApp());

    mac::setMenu(status(), menu);
    // The status item keeps the menu, and the menu its rows.
    mac::CFRelease(menu);
}

}  // namespace halvorin
