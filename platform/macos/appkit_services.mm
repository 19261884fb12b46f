// AppKit and Foundation over the real frameworks: the application object and
// its delegate, the status item and its menu, timers and run-loop modes, the
// workspace, the user defaults and the trust prompt's options.
//
// The agent's delegate is a C++ object (mac::ApplicationDelegate). AppKit
// talks to Objective-C objects, so each delegate gets one bridge object that
// adopts NSApplicationDelegate and forwards every message the agent answers.
// The bridge stands in for the delegate wherever AppKit needs a receiver: as
// the application's delegate, as a menu row's target and as a timer's
// target.
#include "agent/appkit_services.h"

// After the seam header, so that no framework macro reaches its names.
#import <AppKit/AppKit.h>
#import <Foundation/Foundation.h>

#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "platform/macos/object_bridge.h"

using macos::autoreleased;
using macos::object;
using macos::retained;
using macos::unretained;

static_assert(mac::NSApplicationActivationPolicyAccessory == ::NSApplicationActivationPolicyAccessory);

// Forwards AppKit's messages to the agent's C++ delegate, on the main thread
// where AppKit sends them. The sender or notification passes as it came.
@interface HalvorinDelegateBridge : NSObject <NSApplicationDelegate>
- (instancetype)initWithDelegate:(mac::ApplicationDelegate*)delegate;
- (void)toggleEnabled:(id)sender;
- (void)openPermissions:(id)sender;
- (void)checkStatus:(id)sender;
@end

@implementation HalvorinDelegateBridge {
    mac::ApplicationDelegate* _delegate;
}

- (instancetype)initWithDelegate:(mac::ApplicationDelegate*)delegate {
    self = [super init];
    if (self != nil) {
        _delegate = delegate;
    }
    return self;
}

- (void)applicationDidFinishLaunching:(NSNotification*)notification {
    _delegate->applicationDidFinishLaunching((__bridge mac::NSObjectRef)notification);
}

- (void)applicationWillTerminate:(NSNotification*)notification {
    _delegate->applicationWillTerminate((__bridge mac::NSObjectRef)notification);
}

// The agent has no windows to restore. Answering at all tells AppKit that
// any restorable state would be decoded securely; without it, macOS 14 logs
// a warning at every launch.
- (BOOL)applicationSupportsSecureRestorableState:(NSApplication*)app {
    (void)app;
    return YES;
}

- (void)toggleEnabled:(id)sender {
    _delegate->toggleEnabled((__bridge mac::NSObjectRef)sender);
}

- (void)openPermissions:(id)sender {
    _delegate->openPermissions((__bridge mac::NSObjectRef)sender);
}

- (void)checkStatus:(id)sender {
    _delegate->checkStatus((__bridge mac::NSObjectRef)sender);
}

@end

namespace {

// The bridge of a C++ delegate, made at its first use. The application holds
// its delegate and a menu row its target only weakly, so the bridges are kept
// here, for the life of the process (the agent's one delegate lives as long).
HalvorinDelegateBridge* bridgeFor(mac::ApplicationDelegate* delegate) {
    if (delegate == nullptr) {
        return nil;
    }
    // Never destroyed: AppKit may still message a bridge while the process
    // ends. Under ARC the map holds each bridge strongly.
    static auto* const bridges = new std::unordered_map<mac::ApplicationDelegate*, HalvorinDelegateBridge*>();
    HalvorinDelegateBridge* __strong& bridge = (*bridges)[delegate];
    if (bridge == nil) {
        bridge = [[HalvorinDelegateBridge alloc] initWithDelegate:delegate];
    }
    return bridge;
}

SEL selectorFor(mac::Selector selector) {
    switch (selector) {
    case mac::Selector::none:
        return nullptr;
    case mac::Selector::toggleEnabled:
        return @selector(toggleEnabled:);
    case mac::Selector::openPermissions:
        return @selector(openPermissions:);
    case mac::Selector::checkStatus:
        return @selector(checkStatus:);
    case mac::Selector::terminate:
        return @selector(terminate:);
    }
    return nullptr;
}

}  // namespace

// --- The application object and its delegate --------------------------------

mac::NSApplicationRef mac::sharedApplication() {
    return unretained<mac::NSApplicationRef>([NSApplication sharedApplication]);
}

mac::NSApplicationRef mac::NSApp() {
    return unretained<mac::NSApplicationRef>(::NSApp);
}

void mac::setActivationPolicy(mac::NSApplicationRef app, long policy) {
    [object<NSApplication>(app) setActivationPolicy:static_cast<NSApplicationActivationPolicy>(policy)];
}

void mac::setDelegate(mac::NSApplicationRef app, mac::ApplicationDelegate* delegate) {
    object<NSApplication>(app).delegate = bridgeFor(delegate);
}

void mac::run(mac::NSApplicationRef app) {
    // An agent with no window is never frontmost, so the system would nap
    // it: timers coalesced and delayed, the main thread's priority lowered.
    // That main thread runs the tap callback, which is in every right click's
    // path, and the one-second reconciliation that acts on a quit signal, on
    // lost trust and on an unplugged mouse. An activity held for the life of
    // the run keeps the process out of App Nap; unlike Info.plist's
    // LSAppNapIsDisabled, it says so in the code that needs it, and it still
    // lets the Mac sleep when idle.
    id<NSObject> const activity = [[NSProcessInfo processInfo]
        beginActivityWithOptions:NSActivityUserInitiatedAllowingIdleSystemSleep
                          reason:@"Remapping the CadMouse's right button: its event tap and status timer must not be napped"];
    [object<NSApplication>(app) run];
    [[NSProcessInfo processInfo] endActivity:activity];
}

void mac::terminate(mac::NSApplicationRef app, mac::NSObjectRef sender) {
    // AppKit ends the process inside terminate: once the delegate has been
    // told; it comes back only when a termination is cancelled, which nothing
    // in this program asks for. The core relies on the process ending here.
    NSApplication* const application = object<NSApplication>(app);
    [application terminate:object<NSObject>(sender)];
    // Should it come back all the same, the process still ends as a
    // termination does: the delegate's termination sequence removes the tap
    // and releases a held button, so that no converted middle button is left
    // down. AppKit did not run it (it sends the notification only on its way
    // out), and running it twice would do nothing more.
    id<NSApplicationDelegate> const delegate = application.delegate;
    if ([delegate respondsToSelector:@selector(applicationWillTerminate:)]) {
        [delegate applicationWillTerminate:[NSNotification notificationWithName:NSApplicationWillTerminateNotification
                                                                          object:application]];
    }
    std::exit(EXIT_SUCCESS);
}

// --- Status bar, status item and its button ----------------------------------

mac::NSStatusBarRef mac::systemStatusBar() {
    return unretained<mac::NSStatusBarRef>([NSStatusBar systemStatusBar]);
}

mac::NSStatusItemRef mac::statusItemWithLength(mac::NSStatusBarRef bar, double length) {
    // AppKit's NSVariableStatusItemLength is a floating-point constant of
    // its header, which no static_assert can read; the seam's stands for it
    // here. The bar does not keep its items: the caller retains this one.
    const CGFloat itemLength = length == mac::NSVariableStatusItemLength ? ::NSVariableStatusItemLength : length;
    return autoreleased<mac::NSStatusItemRef>([object<NSStatusBar>(bar) statusItemWithLength:itemLength]);
}

void mac::setMenu(mac::NSStatusItemRef item, mac::NSMenuRef menu) {
    object<NSStatusItem>(item).menu = object<NSMenu>(menu);
}

mac::NSStatusBarButtonRef mac::button(mac::NSStatusItemRef item) {
    // A part of the item, which keeps it.
    return unretained<mac::NSStatusBarButtonRef>(object<NSStatusItem>(item).button);
}

// The reconciler sets the button's image, tooltip and label every second
// whether or not they changed. Setting them makes AppKit lay out and redraw
// the status item, and re-announce it to assistive technologies, so a value
// equal to the current one is not set again.
namespace {

bool sameText(NSString* current, NSString* next) {
    return current == next || [current isEqualToString:next];
}

}  // namespace

void mac::setImage(mac::NSStatusBarButtonRef button, mac::NSImageRef image) {
    NSStatusBarButton* const statusButton = object<NSStatusBarButton>(button);
    NSImage* const next = object<NSImage>(image);
    // The icons are cached, one object per state: the same state is the same
    // image.
    if (statusButton.image != next) {
        statusButton.image = next;
    }
}

void mac::setToolTip(mac::NSStatusBarButtonRef button, mac::NSStringRef toolTip) {
    NSStatusBarButton* const statusButton = object<NSStatusBarButton>(button);
    NSString* const next = object<NSString>(toolTip);
    if (!sameText(statusButton.toolTip, next)) {
        statusButton.toolTip = next;
    }
}

mac::NSStringRef mac::toolTip(mac::NSStatusBarButtonRef button) {
    // The button may replace its tooltip; this one must outlive that.
    return autoreleased<mac::NSStringRef>(object<NSStatusBarButton>(button).toolTip);
}

void mac::setAccessibilityLabel(mac::NSStatusBarButtonRef button, mac::NSStringRef label) {
    NSStatusBarButton* const statusButton = object<NSStatusBarButton>(button);
    NSString* const next = object<NSString>(label);
    if (!sameText(statusButton.accessibilityLabel, next)) {
        statusButton.accessibilityLabel = next;
    }
}

// --- Menus and rows -----------------------------------------------------------

mac::NSMenuRef mac::newMenu() {
    // New: the caller owns it and gives it up with CFRelease.
    return retained<mac::NSMenuRef>([[NSMenu alloc] init]);
}

mac::NSMenuItemRef mac::addItemWithTitle(mac::NSMenuRef menu, mac::NSStringRef title, mac::Selector action,
                                         mac::NSStringRef keyEquivalent) {
    // The menu keeps its rows.
    return unretained<mac::NSMenuItemRef>([object<NSMenu>(menu) addItemWithTitle:object<NSString>(title)
                                                                          action:selectorFor(action)
                                                                   keyEquivalent:object<NSString>(keyEquivalent)]);
}

mac::NSMenuItemRef mac::separatorItem() {
    // A new row that nothing keeps until it is added to a menu.
    return autoreleased<mac::NSMenuItemRef>([NSMenuItem separatorItem]);
}

void mac::addItem(mac::NSMenuRef menu, mac::NSMenuItemRef item) {
    [object<NSMenu>(menu) addItem:object<NSMenuItem>(item)];
}

void mac::setTarget(mac::NSMenuItemRef item, mac::ApplicationDelegate* target) {
    object<NSMenuItem>(item).target = bridgeFor(target);
}

void mac::setTarget(mac::NSMenuItemRef item, mac::NSApplicationRef target) {
    object<NSMenuItem>(item).target = object<NSApplication>(target);
}

void mac::setTitle(mac::NSMenuItemRef item, mac::NSStringRef title) {
    object<NSMenuItem>(item).title = object<NSString>(title);
}

void mac::setHidden(mac::NSMenuItemRef item, bool hidden) {
    object<NSMenuItem>(item).hidden = hidden;
}

// --- Timers and the main run loop --------------------------------------------

const mac::NSRunLoopMode mac::NSDefaultRunLoopMode =
    static_cast<mac::NSRunLoopMode>((__bridge const void*)::NSDefaultRunLoopMode);
const mac::NSRunLoopMode mac::NSRunLoopCommonModes =
    static_cast<mac::NSRunLoopMode>((__bridge const void*)::NSRunLoopCommonModes);

mac::NSTimerRef mac::scheduledTimerWithTimeInterval(double interval, mac::ApplicationDelegate* target,
                                                    mac::Selector selector, mac::NSObjectRef userInfo, bool repeats) {
    // The timer keeps its target (the bridge) and the run loop keeps the
    // timer while it is scheduled.
    return autoreleased<mac::NSTimerRef>([NSTimer scheduledTimerWithTimeInterval:interval
                                                                          target:bridgeFor(target)
                                                                        selector:selectorFor(selector)
                                                                        userInfo:object<NSObject>(userInfo)
                                                                         repeats:repeats]);
}

void mac::invalidate(mac::NSTimerRef timer) {
    [object<NSTimer>(timer) invalidate];
}

mac::NSRunLoopRef mac::mainRunLoop() {
    return unretained<mac::NSRunLoopRef>([NSRunLoop mainRunLoop]);
}

void mac::addTimer(mac::NSRunLoopRef runLoop, mac::NSTimerRef timer, mac::NSRunLoopMode mode) {
    [object<NSRunLoop>(runLoop) addTimer:object<NSTimer>(timer) forMode:object<NSString>(mode)];
}

// --- Workspace, user defaults, strings ---------------------------------------

mac::NSURLRef mac::URLWithString(mac::NSStringRef string) {
    return autoreleased<mac::NSURLRef>([NSURL URLWithString:object<NSString>(string)]);
}

mac::NSWorkspaceRef mac::sharedWorkspace() {
    return unretained<mac::NSWorkspaceRef>([NSWorkspace sharedWorkspace]);
}

bool mac::openURL(mac::NSWorkspaceRef workspace, mac::NSURLRef url) {
    NSURL* const address = object<NSURL>(url);
    if (address == nil) {
        return false;
    }
    // openURL: waits until Launch Services has found and started the
    // handler (System Settings), a noticeable pause on the main thread, which
    // the tap callback shares. This form returns at once; what becomes of
    // the request is not the agent's concern, so there is no handler.
    [object<NSWorkspace>(workspace) openURL:address
                              configuration:[NSWorkspaceOpenConfiguration configuration]
                          completionHandler:nil];
    return true;
}

mac::NSUserDefaultsRef mac::standardUserDefaults() {
    return unretained<mac::NSUserDefaultsRef>([NSUserDefaults standardUserDefaults]);
}

bool mac::boolForKey(mac::NSUserDefaultsRef defaults, mac::NSStringRef key) {
    return [object<NSUserDefaults>(defaults) boolForKey:object<NSString>(key)];
}

void mac::setBool(mac::NSUserDefaultsRef defaults, bool value, mac::NSStringRef key) {
    [object<NSUserDefaults>(defaults) setBool:value forKey:object<NSString>(key)];
}

mac::NSStringRef mac::stringByAppendingString(mac::NSStringRef string, mac::NSStringRef other) {
    return autoreleased<mac::NSStringRef>([object<NSString>(string) stringByAppendingString:object<NSString>(other)]);
}

// --- The trust prompt's options ------------------------------------------------

// The platform's constant itself: Core Foundation's true is the one boolean
// object, which the trust check compares its option's value with.
const mac::CFTypeRef mac::kCFBooleanTrue = ::kCFBooleanTrue;

mac::CFDictionaryRef mac::dictionaryWithObjects(const mac::CFTypeRef* objects, const mac::NSStringRef* keys,
                                                mac::NSUInteger count) {
    // The dictionary retains what it holds; the arrays here only lend the
    // objects to it, as strong references for the length of the call.
    std::vector<id> values;
    std::vector<id> names;
    values.reserve(count);
    names.reserve(count);
    for (mac::NSUInteger index = 0; index < count; ++index) {
        values.push_back(object<NSObject>(objects[index]));
        names.push_back(object<NSString>(keys[index]));
    }
    return autoreleased<mac::CFDictionaryRef>([NSDictionary dictionaryWithObjects:values.data()
                                                                          forKeys:names.data()
                                                                            count:count]);
}
