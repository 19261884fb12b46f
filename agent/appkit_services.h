// What the menu-bar agent needs of AppKit and Foundation, with the
// Accessibility trust functions (platform/accessibility.h) and AppKit's
// images and drawing (agent/drawing.h). Every call is made on the main
// thread.
//
// Objective-C messages appear as free functions named after their selector,
// the receiver first. Class methods take no receiver. Results follow the
// ownership rule of platform/core_foundation.h: only `newMenu` returns a
// reference the caller owns; everything else is borrowed or autoreleased.
#pragma once

#include <cstdint>

#include "agent/drawing.h"
#include "platform/accessibility.h"
#include "platform/core_foundation.h"

namespace mac {

struct NSApplicationObject;
using NSApplicationRef = NSApplicationObject*;
struct NSStatusBarObject;
using NSStatusBarRef = NSStatusBarObject*;
struct NSStatusItemObject;
using NSStatusItemRef = NSStatusItemObject*;
struct NSStatusBarButtonObject;
using NSStatusBarButtonRef = NSStatusBarButtonObject*;
struct NSMenuObject;
using NSMenuRef = NSMenuObject*;
struct NSMenuItemObject;
using NSMenuItemRef = NSMenuItemObject*;
struct NSTimerObject;
using NSTimerRef = NSTimerObject*;
struct NSRunLoopObject;
using NSRunLoopRef = NSRunLoopObject*;
using NSRunLoopMode = NSStringRef;
struct NSURLObject;
using NSURLRef = NSURLObject*;
struct NSWorkspaceObject;
using NSWorkspaceRef = NSWorkspaceObject*;
struct NSUserDefaultsObject;
using NSUserDefaultsRef = NSUserDefaultsObject*;

// --- The application object and its delegate --------------------------------

// The messages the agent answers. A menu row's action and the timer's
// selector name one of these; `none` is a row without an action.
enum class Selector { none, toggleEnabled, openPermissions, checkStatus, terminate };

// The application delegate, as the platform calls it. On the real platform
// an Objective-C object adopting NSApplicationDelegate forwards to it.
class ApplicationDelegate {
public:
    virtual void applicationDidFinishLaunching(NSObjectRef notification) = 0;
    virtual void applicationWillTerminate(NSObjectRef notification) = 0;
    virtual void toggleEnabled(NSObjectRef sender) = 0;
    virtual void openPermissions(NSObjectRef sender) = 0;
    virtual void checkStatus(NSObjectRef sender) = 0;

protected:
    ~ApplicationDelegate() = default;
};

inline constexpr long NSApplicationActivationPolicyAccessory = 1;

NSApplicationRef sharedApplication();
// The shared application object once it exists (the platform's NSApp).
NSApplicationRef NSApp();
void setActivationPolicy(NSApplicationRef app, long policy);
// The application does not own its delegate.
void setDelegate(NSApplicationRef app, ApplicationDelegate* delegate);
// Runs the main run loop: applicationDidFinishLaunching once, then timers,
// menu actions and tap callbacks, one at a time, on this thread. Returns only
// if the loop is stopped; the process normally ends inside it.
void run(NSApplicationRef app);
// Calls applicationWillTerminate, then ends the process. Does not return.
[[noreturn]] void terminate(NSApplicationRef app, NSObjectRef sender);

// --- Status bar, status item and its button ----------------------------------

inline constexpr double NSVariableStatusItemLength = -1.0;

NSStatusBarRef systemStatusBar();
// The bar does not keep the item: it stays in the bar while someone holds it.
NSStatusItemRef statusItemWithLength(NSStatusBarRef bar, double length);
void setMenu(NSStatusItemRef item, NSMenuRef menu);
NSStatusBarButtonRef button(NSStatusItemRef item);
void setImage(NSStatusBarButtonRef button, NSImageRef image);
void setToolTip(NSStatusBarButtonRef button, NSStringRef toolTip);
NSStringRef toolTip(NSStatusBarButtonRef button);
void setAccessibilityLabel(NSStatusBarButtonRef button, NSStringRef label);

// --- Menus and rows -----------------------------------------------------------

// A new, empty menu with the platform's default settings; the caller owns it.
NSMenuRef newMenu();
// Appends a row and returns it; the menu keeps it.
NSMenuItemRef addItemWithTitle(NSMenuRef menu, NSStringRef title, Selector action,
                               NSStringRef keyEquivalent);
NSMenuItemRef separatorItem();
void addItem(NSMenuRef menu, NSMenuItemRef item);
// The row's action goes to the delegate, or to the application object.
void setTarget(NSMenuItemRef item, ApplicationDelegate* target);
void setTarget(NSMenuItemRef item, NSApplicationRef target);
void setTitle(NSMenuItemRef item, NSStringRef title);
void setHidden(NSMenuItemRef item, bool hidden);

// --- Timers and the main run loop --------------------------------------------

extern const NSRunLoopMode NSDefaultRunLoopMode;
extern const NSRunLoopMode NSRunLoopCommonModes;

// A timer scheduled on the current run loop in its default mode, firing
// `selector` on `target` every `interval` seconds until invalidated. The run
// loop keeps it while it is scheduled.
NSTimerRef scheduledTimerWithTimeInterval(double interval, ApplicationDelegate* target,
                                          Selector selector, NSObjectRef userInfo,
                                          bool repeats);
void invalidate(NSTimerRef timer);
NSRunLoopRef mainRunLoop();
void addTimer(NSRunLoopRef runLoop, NSTimerRef timer, NSRunLoopMode mode);

// --- Workspace, user defaults, strings ---------------------------------------

NSURLRef URLWithString(NSStringRef string);
NSWorkspaceRef sharedWorkspace();
// Asks the system to open the URL and returns at once: true when the request
// was handed over (false for a null URL). Whether it opened is not reported.
bool openURL(NSWorkspaceRef workspace, NSURLRef url);

NSUserDefaultsRef standardUserDefaults();
// An absent key reads false.
bool boolForKey(NSUserDefaultsRef defaults, NSStringRef key);
void setBool(NSUserDefaultsRef defaults, bool value, NSStringRef key);

NSStringRef stringByAppendingString(NSStringRef string, NSStringRef other);

// --- The trust prompt's options ------------------------------------------------
// (The trust functions themselves are platform/accessibility.h.)

extern const CFTypeRef kCFBooleanTrue;

CFDictionaryRef dictionaryWithObjects(const CFTypeRef* objects, const NSStringRef* keys,
                                      NSUInteger count);

}  // namespace mac
