#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "support/MessageLoop.h"
#include "support/TemporaryHome.h"

#include <optional>
#include <string>

// What every user-interface test needs: a home folder of its own, a component rendered at a size,
// flat fills probed with a tolerance, PNGs for a person to look at, a printable component tree,
// and real windows and real X input where JUCE's synthetic events don't reach. Every test program
// with these runs on an X server of its own (support/OwnXServer.h), so windows and input of tests
// run side by side never meet. Tests wait for what they check (support/MessageLoop.h).
namespace uitest
{
// Points HOME at a new empty folder for its lifetime and puts the old value back afterwards.
// The test main gives every test one; settings and preset files land inside it.
using TemporaryHome = ::TemporaryHome;

// Sizes the component and renders it, children included, at the given scale: the image is
// width × scale by height × scale pixels.
juce::Image render (juce::Component& component, int width, int height, float scale = 1.0f);

// Whether every pixel of the area (in image pixels) is the expected colour within the tolerance
// per channel, alpha included. On failure it names the first pixel that differs.
::testing::AssertionResult isFlatFill (const juce::Image& image, juce::Rectangle<int> area,
                                       juce::Colour expected, int tolerance = 2);

::testing::AssertionResult hasColourAt (const juce::Image& image, int x, int y,
                                        juce::Colour expected, int tolerance = 2);

// Pixels of the area that differ from the colour by more than the tolerance in some channel.
int countPixelsNotMatching (const juce::Image& image, juce::Rectangle<int> area,
                            juce::Colour colour, int tolerance = 2);

// Where the PNGs go: a folder in the build tree, made on first use.
juce::File outputFolder();

// Writes the image as <name>.png into the output folder and returns the file; an empty name
// takes the running test's suite and name.
juce::File writePng (const juce::Image& image, const juce::String& name = {});

// One line per component, children indented under their parent: class, name, bounds, visible,
// enabled, toggle state and text where the component has them, and the styling and help
// properties the panels hand to the look-and-feel and the help strip.
juce::String describeTree (const juce::Component& root);

// The property names the tree dump prints.
const juce::StringArray& dumpedProperties();

// Shows a component in a desktop window of its own for the object's lifetime, on the test
// program's own X server, and waits until the server shows the window and the message loop has
// taken in what that brought (mapping, first expose).
class DesktopWindow
{
public:
    DesktopWindow (juce::Component& component, juce::Rectangle<int> screenBounds,
                   int styleFlags = juce::ComponentPeer::windowHasTitleBar);
    ~DesktopWindow();

    juce::ComponentPeer* peer() const { return component.getPeer(); }

private:
    juce::Component& component;

    JUCE_DECLARE_NON_COPYABLE (DesktopWindow)
};

// Whether the X server shows the component's window (mapped, with every ancestor mapped).
bool isViewable (const juce::Component& component);

// Runs xdotool with the arguments against the test's own X server; true when it succeeded. When
// xdotool returns, the server has taken the input; the window's events are on their way to it.
bool xdotool (const juce::StringArray& arguments);

// Counts the mouse events that reach a component or any of its children, so that a test can wait
// until its real input has arrived before it checks what the input did, or did not do.
class MouseEventCount : private juce::MouseListener
{
public:
    explicit MouseEventCount (juce::Component& component);
    ~MouseEventCount() override;

    int downs = 0, ups = 0, moves = 0;

private:
    void mouseDown (const juce::MouseEvent&) override { ++downs; }
    void mouseUp (const juce::MouseEvent&) override { ++ups; }
    void mouseMove (const juce::MouseEvent&) override { ++moves; }

    juce::Component& component;

    JUCE_DECLARE_NON_COPYABLE (MouseEventCount)
};
} // namespace uitest
