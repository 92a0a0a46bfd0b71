#include "platform/Services.h"

#if JUCE_MAC

#import <AppKit/AppKit.h>
#import <CoreGraphics/CoreGraphics.h>

#include <unistd.h>

namespace platform
{
namespace
{
NSWindow* nativeWindowOf (juce::Component& window)
{
    auto* peer = window.getPeer();

    if (peer == nullptr)
        return nil;

    auto* view = (NSView*) peer->getNativeHandle();
    return view != nil ? [view window] : nil;
}

// Hosts show plug-in editors in windows of this class.
bool isServiceWindow (NSWindow* window)
{
    return [NSStringFromClass ([window class]) containsString: @"ServiceViewController"];
}

// The window's frame in the window server's coordinates: origin at the top left of the primary
// screen.
CGRect serverFrameOf (NSWindow* window)
{
    NSScreen* primary = [[NSScreen screens] firstObject];
    const CGFloat height = primary != nil ? primary.frame.size.height : 0;
    const NSRect frame = window.frame;
    return CGRectMake (frame.origin.x, height - frame.origin.y - frame.size.height, frame.size.width, frame.size.height);
}

bool boundsOf (CFDictionaryRef info, CGRect& bounds)
{
    auto dictionary = (CFDictionaryRef) CFDictionaryGetValue (info, kCGWindowBounds);
    return dictionary != nullptr && CGRectMakeWithDictionaryRepresentation (dictionary, &bounds);
}

bool coversWithin2Points (CGRect cover, CGRect frame)
{
    return CGRectContainsRect (CGRectInset (cover, -2, -2), frame);
}

class AppleServices final : public Services
{
public:
    bool isCovered (juce::Component& window) override
    {
        NSWindow* w = nativeWindowOf (window);

        if (w == nil || ! isServiceWindow (w))
            return false;

        const NSPoint mouse = [NSEvent mouseLocation];

        if (! NSPointInRect (mouse, w.frame))
            return false;

        const NSInteger top = [NSWindow windowNumberAtPoint: mouse belowWindowWithWindowNumber: 0];

        if (top <= 0 || top == w.windowNumber)
            return false;

        CGRect cover = CGRectNull;

        if (CFArrayRef list = CGWindowListCopyWindowInfo (kCGWindowListOptionIncludingWindow, (CGWindowID) top))
        {
            if (CFArrayGetCount (list) > 0 && ! boundsOf ((CFDictionaryRef) CFArrayGetValueAtIndex (list, 0), cover))
                cover = CGRectNull;

            CFRelease (list);
        }

        return ! CGRectIsNull (cover) && coversWithin2Points (cover, serverFrameOf (w));
    }

    bool isCoveredByFrontmostApplication (juce::Component& window) override
    {
        NSWindow* w = nativeWindowOf (window);

        if (w == nil || ! isServiceWindow (w) || ! w.visible)
            return false;

        const pid_t frontmost = [[[NSWorkspace sharedWorkspace] frontmostApplication] processIdentifier];

        if (frontmost == getpid())
            return false;

        const CGRect frame = serverFrameOf (w);
        CFArrayRef list = CGWindowListCopyWindowInfo (kCGWindowListOptionOnScreenOnly | kCGWindowListExcludeDesktopElements,
                                                      kCGNullWindowID);

        if (list == nullptr)
            return false;

        bool covered = false;

        for (CFIndex i = 0; i < CFArrayGetCount (list) && ! covered; ++i)
        {
            auto info = (CFDictionaryRef) CFArrayGetValueAtIndex (list, i);
            auto owner = (CFNumberRef) CFDictionaryGetValue (info, kCGWindowOwnerPID);
            int ownerPid = 0;
            CGRect bounds;

            covered = owner != nullptr && CFNumberGetValue (owner, kCFNumberIntType, &ownerPid)
                   && boundsOf (info, bounds) && ownerPid == frontmost
                   && coversWithin2Points (bounds, frame);
        }

        CFRelease (list);
        return covered;
    }

    void makePopUp (juce::Component& window) override
    {
        NSWindow* w = nativeWindowOf (window);

        if (w == nil)
            return;

        w.styleMask |= NSWindowStyleMaskFullSizeContentView;
        w.titleVisibility = NSWindowTitleHidden;
        w.titlebarAppearsTransparent = YES;
        w.movable = NO;

        for (auto button : { NSWindowCloseButton, NSWindowMiniaturizeButton, NSWindowZoomButton })
            [[w standardWindowButton: button] setHidden: YES];

        w.opaque = NO;
        w.backgroundColor = [NSColor clearColor];
        w.hasShadow = NO;
        w.level = 4;
    }

    void floatAboveHost (juce::Component& window, bool above) override
    {
        if (NSWindow* w = nativeWindowOf (window))
            w.level = above ? 4 : 0;
    }

    MouseButtons mouseButtonsDown() override
    {
        return { CGEventSourceButtonState (kCGEventSourceStateCombinedSessionState, kCGMouseButtonLeft) != 0,
                 CGEventSourceButtonState (kCGEventSourceStateCombinedSessionState, kCGMouseButtonRight) != 0 };
    }

    juce::Point<int> mousePosition() override { return juce::Desktop::getMousePosition(); }

    void deliverWaitingEvents() override {}

    bool isApplicationActive() override { return [NSApp isActive]; }

    void revealToUser (const juce::File& file) override { file.revealToUser(); }

    bool moveToTrash (const juce::File& file) override { return file.moveToTrash(); }
};
} // namespace

std::unique_ptr<Services> createNativeServices()
{
    return std::make_unique<AppleServices>();
}
} // namespace platform

#endif
