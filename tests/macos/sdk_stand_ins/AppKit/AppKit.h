// Stand-in for <AppKit/AppKit.h>: the application object, status bar, menus,
// workspace, images and drawing, as the platform layer uses them. Written
// from Apple's public documentation; see ../README.md.
#pragma once

#include <CoreGraphics/CGGeometry.h>

#import <Foundation/Foundation.h>

@class NSImage;
@class NSMenu;

// --- Views ---------------------------------------------------------------------

@interface NSResponder : NSObject
@end

@protocol NSAccessibility <NSObject>
@property(copy) NSString* accessibilityLabel;
@end

@interface NSView : NSResponder <NSAccessibility>
@property(copy) NSString* toolTip;
@end

@interface NSControl : NSView
@end

@interface NSButton : NSControl
@property(strong) NSImage* image;
@end

@interface NSStatusBarButton : NSButton
@end

// --- The application object ----------------------------------------------------

typedef NS_ENUM(NSInteger, NSApplicationActivationPolicy){
    NSApplicationActivationPolicyRegular = 0,
    NSApplicationActivationPolicyAccessory = 1,
    NSApplicationActivationPolicyProhibited = 2,
};

@class NSApplication;

@protocol NSApplicationDelegate <NSObject>
@optional
- (void)applicationDidFinishLaunching:(NSNotification*)notification;
- (void)applicationWillTerminate:(NSNotification*)notification;
- (BOOL)applicationSupportsSecureRestorableState:(NSApplication*)app;
@end

@interface NSApplication : NSResponder
@property(class, readonly, strong) __kindof NSApplication* sharedApplication;
// The application does not keep its delegate.
@property(weak) id<NSApplicationDelegate> delegate;
- (BOOL)setActivationPolicy:(NSApplicationActivationPolicy)activationPolicy;
- (void)run;
- (void)terminate:(id)sender;
@end

extern "C" __kindof NSApplication* NSApp;

// --- Status bar ------------------------------------------------------------------

// A constant of the header itself, not a symbol of the framework.
static const CGFloat NSVariableStatusItemLength = -1.0;

@interface NSStatusItem : NSObject
@property(strong) NSMenu* menu;
@property(readonly, strong) NSStatusBarButton* button;
@end

@interface NSStatusBar : NSObject
@property(class, readonly, strong) NSStatusBar* systemStatusBar;
- (NSStatusItem*)statusItemWithLength:(CGFloat)length;
@end

// --- Menus -------------------------------------------------------------------------

@interface NSMenuItem : NSObject
@property(class, readonly, strong) NSMenuItem* separatorItem;
// A row does not keep its target.
@property(weak) id target;
@property(copy) NSString* title;
@property(getter=isHidden) BOOL hidden;
@end

@interface NSMenu : NSObject
- (NSMenuItem*)addItemWithTitle:(NSString*)string action:(SEL)selector keyEquivalent:(NSString*)charCode;
- (void)addItem:(NSMenuItem*)newItem;
@end

// --- Workspace ---------------------------------------------------------------------

@interface NSRunningApplication : NSObject
@end

@interface NSWorkspaceOpenConfiguration : NSObject
+ (instancetype)configuration;
@property BOOL activates;
@end

@interface NSWorkspace : NSObject
@property(class, readonly, strong) NSWorkspace* sharedWorkspace;
- (BOOL)openURL:(NSURL*)url;
- (void)openURL:(NSURL*)url
        configuration:(NSWorkspaceOpenConfiguration*)configuration
    completionHandler:(void (^)(NSRunningApplication* app, NSError* error))completionHandler;
@end

// --- Images and drawing ------------------------------------------------------------

typedef CGFloat NSFontWeight;
extern "C" const NSFontWeight NSFontWeightRegular;

typedef NS_ENUM(NSUInteger, NSCompositingOperation){
    NSCompositingOperationClear = 0,
    NSCompositingOperationCopy = 1,
    NSCompositingOperationSourceOver = 2,
};

@interface NSImageSymbolConfiguration : NSObject
+ (instancetype)configurationWithPointSize:(CGFloat)pointSize weight:(NSFontWeight)weight;
@end

@interface NSImage : NSObject
+ (instancetype)imageWithSystemSymbolName:(NSString*)name accessibilityDescription:(NSString*)description;
+ (instancetype)imageWithSize:(NSSize)size
                      flipped:(BOOL)drawingHandlerShouldBeCalledWithFlippedContext
               drawingHandler:(BOOL (^)(NSRect dstRect))drawingHandler;
- (NSImage*)imageWithSymbolConfiguration:(NSImageSymbolConfiguration*)configuration;
- (BOOL)isTemplate;
- (void)setTemplate:(BOOL)isTemplate;
@property(copy) NSString* accessibilityDescription;
- (void)drawInRect:(NSRect)rect;
@end

@interface NSColor : NSObject
@property(class, strong, readonly) NSColor* blackColor;
- (void)set;
@end

@interface NSBezierPath : NSObject
+ (NSBezierPath*)bezierPath;
- (void)moveToPoint:(NSPoint)point;
- (void)lineToPoint:(NSPoint)point;
@property CGFloat lineWidth;
- (void)stroke;
@end

@interface NSGraphicsContext : NSObject
+ (void)saveGraphicsState;
+ (void)restoreGraphicsState;
@end

extern "C" {
void NSRectClip(NSRect rect);
void NSRectFillUsingOperation(NSRect rect, NSCompositingOperation op);
}
