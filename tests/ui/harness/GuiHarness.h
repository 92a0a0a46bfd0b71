#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <string>

// What every user-interface test needs: a home folder of its own, a component rendered at a size,
// flat fills probed with a tolerance, PNGs for a person to look at, a printable component tree,
// and real X input where JUCE's synthetic events don't reach.
namespace uitest
{
// Points HOME at a new empty folder for its lifetime and puts the old value back afterwards.
// The test main gives every test one; settings and preset files land inside it.
class TemporaryHome
{
public:
    TemporaryHome();
    ~TemporaryHome();

    const juce::File& folder() const noexcept { return home; }

private:
    juce::File home;
    std::optional<std::string> previous;

    JUCE_DECLARE_NON_COPYABLE (TemporaryHome)
};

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

// Runs the message loop for a while, so posted calls, timers and window events happen.
void pumpMessages (int milliseconds);

// Shows a component in a desktop window of its own for the object's lifetime (needs an X
// display: the tests run under xvfb-run) and waits until the window server has mapped it.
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

// Whether an X display and the xdotool program are there for real input.
bool canSendRealInput();

// Runs xdotool with the arguments against the test's display; true when it succeeded.
bool xdotool (const juce::StringArray& arguments);

// Held by a test for as long as it moves the real pointer or holds buttons down: CTest runs tests
// in parallel against one X server, and presses must not reach another test.
class RealInputLock
{
public:
    RealInputLock();
    ~RealInputLock();

private:
    juce::InterProcessLock lock;

    JUCE_DECLARE_NON_COPYABLE (RealInputLock)
};
} // namespace uitest
