// Stand-in for <AppKit/AppKit.h>: the application object, status bar, menus,
// workspace, images and drawing, as the platform layer uses them. Written
// from Apple's public documentation; see ../README.md.
#pragma once

#include <CoreGraphics/CGGeometry.h>

#import <Foundation/Foundation.h>

@class NSImage;
@class NSMenu;
@class NSBezierPath;
@class NSColor;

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

// Posted, and sent to the delegate, as the application ends.
extern "C" NSNotificationName NSApplicationWillTerminateNotification;

// The run-loop mode while a menu or another mouse-tracking loop runs.
extern "C" NSRunLoopMode NSEventTrackingRunLoopMode;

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
@property(class, readonly, strong) __kindof NSRunningApplication* currentApplication;
@property(readonly) NSInteger executableArchitecture;
+ (NSArray*)runningApplicationsWithBundleIdentifier:(NSString*)bundleIdentifier;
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
    NSCompositingOperationSourceIn = 3,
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
- (void)drawInRect:(NSRect)rect
          fromRect:(NSRect)fromRect
         operation:(NSCompositingOperation)op
          fraction:(CGFloat)delta;
@end

// --- Bitmaps -----------------------------------------------------------------------

typedef NSString* NSColorSpaceName;
extern "C" NSColorSpaceName NSDeviceRGBColorSpace;

@interface NSColorSpace : NSObject
@property(class, strong, readonly) NSColorSpace* sRGBColorSpace;
@end

@interface NSImageRep : NSObject
@property NSSize size;
- (BOOL)drawInRect:(NSRect)dstSpacePortionRect
          fromRect:(NSRect)srcSpacePortionRect
         operation:(NSCompositingOperation)op
          fraction:(CGFloat)requestedAlpha
    respectFlipped:(BOOL)respectContextIsFlipped
             hints:(NSDictionary*)hints;
@end

typedef NS_ENUM(NSUInteger, NSBitmapImageFileType){
    NSBitmapImageFileTypeTIFF = 0,
    NSBitmapImageFileTypeBMP = 1,
    NSBitmapImageFileTypeGIF = 2,
    NSBitmapImageFileTypeJPEG = 3,
    NSBitmapImageFileTypePNG = 4,
};
typedef NSString* NSBitmapImageRepPropertyKey;

@interface NSBitmapImageRep : NSImageRep
- (instancetype)initWithBitmapDataPlanes:(unsigned char**)planes
                              pixelsWide:(NSInteger)width
                              pixelsHigh:(NSInteger)height
                           bitsPerSample:(NSInteger)bps
                         samplesPerPixel:(NSInteger)spp
                                hasAlpha:(BOOL)alpha
                                isPlanar:(BOOL)isPlanar
                          colorSpaceName:(NSColorSpaceName)colorSpaceName
                             bytesPerRow:(NSInteger)rBytes
                            bitsPerPixel:(NSInteger)pBits;
- (NSBitmapImageRep*)bitmapImageRepByRetaggingWithColorSpace:(NSColorSpace*)newSpace;
@property(readonly) unsigned char* bitmapData __attribute__((objc_returns_inner_pointer));
@property(readonly) NSInteger bytesPerRow;
- (NSData*)representationUsingType:(NSBitmapImageFileType)storageType
                        properties:(NSDictionary*)properties;
@end

@interface NSGradient : NSObject
- (instancetype)initWithStartingColor:(NSColor*)startingColor endingColor:(NSColor*)endingColor;
- (void)drawInBezierPath:(NSBezierPath*)path angle:(CGFloat)angle;
@end

@interface NSColor : NSObject
@property(class, strong, readonly) NSColor* blackColor;
+ (NSColor*)colorWithSRGBRed:(CGFloat)red green:(CGFloat)green blue:(CGFloat)blue alpha:(CGFloat)alpha;
- (void)set;
@end

@interface NSBezierPath : NSObject
+ (NSBezierPath*)bezierPath;
+ (NSBezierPath*)bezierPathWithRoundedRect:(NSRect)rect xRadius:(CGFloat)xRadius yRadius:(CGFloat)yRadius;
- (void)moveToPoint:(NSPoint)point;
- (void)lineToPoint:(NSPoint)point;
@property CGFloat lineWidth;
- (void)stroke;
@end

@interface NSGraphicsContext : NSObject
+ (NSGraphicsContext*)graphicsContextWithBitmapImageRep:(NSBitmapImageRep*)bitmapRep;
@property(class, strong) NSGraphicsContext* currentContext;
+ (void)saveGraphicsState;
+ (void)restoreGraphicsState;
- (void)flushGraphics;
@end

extern "C" {
void NSRectClip(NSRect rect);
void NSRectFillUsingOperation(NSRect rect, NSCompositingOperation op);
}
