// AppKit's and Foundation's calls as the agent makes them: the application,
// the status item and its menu, timers, the user defaults, the workspace,
// options dictionaries and strings. Thin over the AppKit model in appkit/
// and the values in values/.
#include "agent/appkit_services.h"

#include "platform/sim/appkit/appkit_calls.h"
#include "platform/sim/control/property_values.h"

namespace mac {

const NSRunLoopMode NSDefaultRunLoopMode = constantString("kCFRunLoopDefaultMode");
const NSRunLoopMode NSRunLoopCommonModes = constantString("kCFRunLoopCommonModes");
const CFTypeRef kCFBooleanTrue = sim::sharedBoolean(true);

NSApplicationRef sharedApplication() { return sim::sharedApplicationHandle(); }
NSApplicationRef NSApp() { return sim::currentApplicationHandle(); }
void setActivationPolicy(NSApplicationRef app, long policy) {
    sim::setApplicationActivationPolicy(app, policy);
}
void setDelegate(NSApplicationRef app, ApplicationDelegate* delegate) {
    sim::setApplicationDelegate(app, delegate);
}
void run(NSApplicationRef app) { sim::runApplication(app); }
void terminate(NSApplicationRef app, NSObjectRef /*sender*/) { sim::terminateApplication(app); }

NSStatusBarRef systemStatusBar() { return sim::statusBarHandle(); }
NSStatusItemRef statusItemWithLength(NSStatusBarRef bar, double length) {
    return sim::newStatusItem(bar, length);
}
void setMenu(NSStatusItemRef item, NSMenuRef menu) { sim::setItemMenu(item, menu); }
NSStatusBarButtonRef button(NSStatusItemRef item) { return sim::itemButton(item); }
void setImage(NSStatusBarButtonRef button, NSImageRef image) { sim::setButtonImage(button, image); }
void setToolTip(NSStatusBarButtonRef button, NSStringRef toolTip) { sim::setButtonToolTip(button, toolTip); }
NSStringRef toolTip(NSStatusBarButtonRef button) { return sim::buttonToolTip(button); }
void setAccessibilityLabel(NSStatusBarButtonRef button, NSStringRef label) {
    sim::setButtonAccessibilityLabel(button, label);
}

NSMenuRef newMenu() { return sim::makeMenu(); }
NSMenuItemRef addItemWithTitle(NSMenuRef menu, NSStringRef title, Selector action,
                               NSStringRef keyEquivalent) {
    return sim::addMenuItem(menu, title, action, keyEquivalent);
}
NSMenuItemRef separatorItem() { return sim::newSeparatorItem(); }
void addItem(NSMenuRef menu, NSMenuItemRef item) { sim::appendMenuItem(menu, item); }
void setTarget(NSMenuItemRef item, ApplicationDelegate* target) { sim::setItemTarget(item, target); }
void setTarget(NSMenuItemRef item, NSApplicationRef target) { sim::setItemTarget(item, target); }
void setTitle(NSMenuItemRef item, NSStringRef title) { sim::setItemTitle(item, title); }
void setHidden(NSMenuItemRef item, bool hidden) { sim::setItemHidden(item, hidden); }

NSTimerRef scheduledTimerWithTimeInterval(double interval, ApplicationDelegate* target,
                                          Selector selector, NSObjectRef userInfo, bool repeats) {
    return sim::scheduleTimer(interval, target, selector, userInfo, repeats);
}
void invalidate(NSTimerRef timer) { sim::invalidateTimer(timer); }
NSRunLoopRef mainRunLoop() { return sim::mainFoundationRunLoop(); }
void addTimer(NSRunLoopRef runLoop, NSTimerRef timer, NSRunLoopMode mode) {
    sim::addTimerToRunLoop(runLoop, timer, mode);
}

NSUserDefaultsRef standardUserDefaults() { return sim::standardDefaultsHandle(); }
bool boolForKey(NSUserDefaultsRef defaults, NSStringRef key) { return sim::defaultsBool(defaults, key); }
void setBool(NSUserDefaultsRef defaults, bool value, NSStringRef key) {
    sim::setDefaultsBool(defaults, value, key);
}

NSURLRef URLWithString(NSStringRef string) { return sim::newURL(string); }
NSWorkspaceRef sharedWorkspace() { return sim::sharedWorkspaceHandle(); }
bool openURL(NSWorkspaceRef workspace, NSURLRef url) { return sim::openURLInWorkspace(workspace, url); }

CFDictionaryRef dictionaryWithObjects(const CFTypeRef* objects, const NSStringRef* keys, NSUInteger count) {
    return sim::newOptionsDictionary(objects, keys, count);
}

NSStringRef stringByAppendingString(NSStringRef string, NSStringRef other) {
    return sim::appendedString(string, other);
}

}  // namespace mac
