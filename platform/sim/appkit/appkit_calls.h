#pragma once

#include "agent/appkit_services.h"

// The AppKit model's side of each AppKit and Foundation call the agent makes
// (drawing apart), with the call's own arguments and results; only a sender
// nobody reads is left out.
namespace sim {

// The application: its one object, its delegate, running and ending.
mac::NSApplicationRef sharedApplicationHandle();
mac::NSApplicationRef currentApplicationHandle();
void setApplicationActivationPolicy(mac::NSApplicationRef app, long policy);
void setApplicationDelegate(mac::NSApplicationRef app, mac::ApplicationDelegate* delegate);
void runApplication(mac::NSApplicationRef app);
[[noreturn]] void terminateApplication(mac::NSApplicationRef app);

// The status bar, its item and the item's button.
mac::NSStatusBarRef statusBarHandle();
mac::NSStatusItemRef newStatusItem(mac::NSStatusBarRef bar, double length);
void setItemMenu(mac::NSStatusItemRef item, mac::NSMenuRef menu);
mac::NSStatusBarButtonRef itemButton(mac::NSStatusItemRef item);
void setButtonImage(mac::NSStatusBarButtonRef button, mac::NSImageRef image);
void setButtonToolTip(mac::NSStatusBarButtonRef button, mac::NSStringRef toolTip);
mac::NSStringRef buttonToolTip(mac::NSStatusBarButtonRef button);
void setButtonAccessibilityLabel(mac::NSStatusBarButtonRef button, mac::NSStringRef label);

// Menus and their items.
mac::NSMenuRef makeMenu();
mac::NSMenuItemRef addMenuItem(mac::NSMenuRef menu, mac::NSStringRef title, mac::Selector action,
                               mac::NSStringRef keyEquivalent);
mac::NSMenuItemRef newSeparatorItem();
void appendMenuItem(mac::NSMenuRef menu, mac::NSMenuItemRef item);
void setItemTarget(mac::NSMenuItemRef item, mac::ApplicationDelegate* target);
void setItemTarget(mac::NSMenuItemRef item, mac::NSApplicationRef target);
void setItemTitle(mac::NSMenuItemRef item, mac::NSStringRef title);
void setItemHidden(mac::NSMenuItemRef item, bool hidden);

// Timers and the main run loop they are scheduled on.
mac::NSTimerRef scheduleTimer(double interval, mac::ApplicationDelegate* target, mac::Selector selector,
                              mac::NSObjectRef userInfo, bool repeats);
void invalidateTimer(mac::NSTimerRef timer);
mac::NSRunLoopRef mainFoundationRunLoop();
void addTimerToRunLoop(mac::NSRunLoopRef runLoop, mac::NSTimerRef timer, mac::NSRunLoopMode mode);

// The standard user defaults.
mac::NSUserDefaultsRef standardDefaultsHandle();
bool defaultsBool(mac::NSUserDefaultsRef defaults, mac::NSStringRef key);
void setDefaultsBool(mac::NSUserDefaultsRef defaults, bool value, mac::NSStringRef key);

// URLs, and opening one in the workspace.
mac::NSURLRef newURL(mac::NSStringRef string);
mac::NSWorkspaceRef sharedWorkspaceHandle();
bool openURLInWorkspace(mac::NSWorkspaceRef workspace, mac::NSURLRef url);

// A dictionary of options, as the trust query takes them.
mac::CFDictionaryRef newOptionsDictionary(const mac::CFTypeRef* objects, const mac::NSStringRef* keys,
                                          mac::NSUInteger count);

// A string appended to another.
mac::NSStringRef appendedString(mac::NSStringRef string, mac::NSStringRef other);

}  // namespace sim
