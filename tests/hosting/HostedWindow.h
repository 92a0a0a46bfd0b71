#pragma once

// What the hosting tests that open a plug-in's editor share: a fresh home for the plug-in's
// settings, pictures of the host's editor window as the X server keeps it, and real input.

#include "support/TemporaryHome.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace HostSupport
{
// What the window and its children draw, kept by the X server off the screen (the window is
// redirected before it is shown), so that windows of tests running beside it cannot cover it.
class WindowPicture
{
public:
    explicit WindowPicture (juce::Component& c) : component (c)
    {
        display = XOpenDisplay (nullptr);

        if (display != nullptr)
        {
            XCompositeRedirectWindow (display, window(), CompositeRedirectAutomatic);
            XSync (display, False);
        }
    }

    ~WindowPicture()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    juce::Image take() const
    {
        return grab (component.getLocalBounds());
    }

    // One pixel, without the cost of the whole picture; transparent black when there is none.
    juce::Colour pixelAt (int x, int y) const
    {
        const auto image = grab ({ x, y, 1, 1 });
        return image.isValid() ? image.getPixelAt (0, 0) : juce::Colour();
    }

    // A part of the window, in the window's own coordinates; invalid before the window shows.
    juce::Image grab (juce::Rectangle<int> area) const
    {
        // The server has no picture of a window before it shows it.
        XWindowAttributes attributes {};

        if (display == nullptr || area.isEmpty() || XGetWindowAttributes (display, window(), &attributes) == 0
            || attributes.map_state != IsViewable)
            return {};

        juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        const auto pixmap = XCompositeNameWindowPixmap (display, window());

        if (auto* grabbed = XGetImage (display, pixmap, area.getX(), area.getY(), (unsigned) area.getWidth(),
                                       (unsigned) area.getHeight(), AllPlanes, ZPixmap))
        {
            const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

            for (int y = 0; y < area.getHeight(); ++y)
                for (int x = 0; x < area.getWidth(); ++x)
                {
                    const auto p = XGetPixel (grabbed, x, y);
                    pixels.setPixelColour (x, y, juce::Colour ((juce::uint8) ((p >> 16) & 0xff), (juce::uint8) ((p >> 8) & 0xff),
                                                               (juce::uint8) (p & 0xff)));
                }

            XDestroyImage (grabbed);
        }

        XFreePixmap (display, pixmap);
        return image;
    }

private:
    ::Window window() const { return (::Window) (juce::pointer_sized_uint) component.getWindowHandle(); }

    juce::Component& component;
    Display* display = nullptr;
};

// Whether two pictures have the same size and the same colours in every pixel (a window's picture
// has no alpha to compare).
inline bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if ((a.getPixelAt (x, y).getARGB() & 0xffffffu) != (b.getPixelAt (x, y).getARGB() & 0xffffffu))
                return false;

    return true;
}

inline void writePicture (const juce::Image& picture, const juce::String& name)
{
    const auto folder = juce::File (TARVIK_UI_TEST_OUTPUT);
    folder.createDirectory();
    juce::PNGImageFormat png;
    juce::FileOutputStream out (folder.getChildFile (name + ".png"));
    out.setPosition (0);
    out.truncate();
    EXPECT_TRUE (out.openedOk() && png.writeImageToStream (picture, out)) << name;
}

// Runs xdotool with the arguments against the test's display: real pointer and key input, which
// reaches a plug-in's own window as a user's does. True when it ran and succeeded.
inline bool xdotool (const juce::StringArray& arguments)
{
    juce::StringArray command { "/usr/bin/xdotool" };
    command.addArray (arguments);

    juce::ChildProcess process;

    if (! process.start (command, 0))
        return false;

    // The limit only ends a wait for a program that hangs.
    return process.waitForProcessToFinish (10000) && process.getExitCode() == 0;
}
} // namespace HostSupport
