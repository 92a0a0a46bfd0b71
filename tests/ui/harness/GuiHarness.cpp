/*
 * Implements the user-interface test helpers: snapshot rendering, per-channel pixel probes that
 * report the first mismatch in hex, PNG output named after the running test, a recursive text dump
 * of a component tree, and the pieces that drive a real X server. The pixel probes share one
 * matching rule and one hex format, and the tree dump prints each parent before its children.
 * Window checks go through one lazily opened X connection. DesktopWindow waits on that connection
 * before returning, so input sent through xdotool and counted by MouseEventCount lands on a window
 * the server already shows.
 */
#include "GuiHarness.h"

#include <cstdlib>
#include <stdexcept>

#include <X11/Xlib.h>

#if defined(__GNUG__)
 #include <cxxabi.h>
#endif

namespace uitest
{
// setSize runs first so the snapshot covers the new bounds; the true argument clips the snapshot
// to the component's own bounds.
juce::Image render (juce::Component& component, int width, int height, float scale)
{
    component.setSize (width, height);
    return component.createComponentSnapshot (component.getLocalBounds(), true, scale);
}

namespace
{
// Each of the four channels may differ by at most the tolerance: with tolerance 2, a red of 200
// matches 202 but not 203.
bool matches (juce::Colour actual, juce::Colour expected, int tolerance)
{
    const auto near = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= tolerance; };

    return near (actual.getRed(), expected.getRed()) && near (actual.getGreen(), expected.getGreen())
        && near (actual.getBlue(), expected.getBlue()) && near (actual.getAlpha(), expected.getAlpha());
}

juce::String hex (juce::Colour c)
{
    // The ARGB word is padded to eight digits so a small alpha still shows: alpha 0x0A on black
    // prints as 0x0A000000 rather than 0xA000000.
    return "0x" + juce::String::toHexString ((int) c.getARGB()).paddedLeft ('0', 8).toUpperCase();
}
} // namespace

::testing::AssertionResult isFlatFill (const juce::Image& image, juce::Rectangle<int> area,
                                       juce::Colour expected, int tolerance)
{
    // An empty area fails instead of passing with no pixels checked, and so does one that reaches
    // outside the image.
    if (! image.getBounds().contains (area) || area.isEmpty())
        return ::testing::AssertionFailure() << "area " << area.toString() << " is not inside the image "
                                             << image.getBounds().toString();

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (const auto actual = pixels.getPixelColour (x, y); ! matches (actual, expected, tolerance))
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << hex (actual)
                                                     << ", expected " << hex (expected) << " ±" << tolerance;

    return ::testing::AssertionSuccess();
}

::testing::AssertionResult hasColourAt (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance)
{
    // A one-pixel area, so a point outside the image fails with the bounds message.
    return isFlatFill (image, { x, y, 1, 1 }, expected, tolerance);
}

int countPixelsNotMatching (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    // Unlike isFlatFill, an area reaching past the image is clipped rather than failing, and the
    // part outside counts nothing.
    area = area.getIntersection (image.getBounds());
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (! matches (pixels.getPixelColour (x, y), colour, tolerance))
                ++count;

    return count;
}

juce::File outputFolder()
{
    // The path comes from the TARVIK_UI_TEST_OUTPUT macro; createDirectory leaves an existing
    // folder as it is.
    const juce::File folder (TARVIK_UI_TEST_OUTPUT);
    folder.createDirectory();
    return folder;
}

juce::File writePng (const juce::Image& image, const juce::String& name)
{
    auto fileName = name;

    if (fileName.isEmpty())
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Outside a running test there is no test info, so the name falls back to snapshot.
        fileName = info != nullptr ? juce::String (info->test_suite_name()) + "." + info->name() : "snapshot";
    }

    const auto file = outputFolder().getChildFile (juce::File::createLegalFileName (fileName) + ".png");
    // JUCE's FileOutputStream appends to an existing file, so the old one is deleted first to
    // leave only the new PNG.
    file.deleteFile();

    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;

    // A failed open or write is recorded as a non-fatal test failure, and the file is still
    // returned.
    if (! out.openedOk() || ! png.writeImageToStream (image, out))
        ADD_FAILURE() << "could not write " << file.getFullPathName();

    return file;
}

const juce::StringArray& dumpedProperties()
{
    static const juce::StringArray names { "voiceStyle", "pelkArcColour", "pelkBipolar",
                                           "pelkGlow", "pelkHelpName", "pelkHelpDescription" };
    return names;
}

namespace
{
juce::String classNameOf (const juce::Component& c)
{
    const char* mangled = typeid (c).name();
#if defined(__GNUG__)
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer that unique_ptr hands to std::free; only status 0
    // counts as success, otherwise the mangled name is kept.
    std::unique_ptr<char, void (*) (void*)> demangled (abi::__cxa_demangle (mangled, nullptr, nullptr, &status), std::free);

    if (status == 0 && demangled != nullptr)
        return demangled.get();
#endif
    return mangled;
}

std::optional<juce::String> textOf (const juce::Component& c)
{
    // The first matching type wins; a component of none of these types gets no text field at all,
    // which the dump tells apart from an empty text.
    if (auto* button = dynamic_cast<const juce::Button*> (&c))
        return button->getButtonText();
    if (auto* label = dynamic_cast<const juce::Label*> (&c))
        return label->getText();
    if (auto* editor = dynamic_cast<const juce::TextEditor*> (&c))
        return editor->getText();
    if (auto* combo = dynamic_cast<const juce::ComboBox*> (&c))
        return combo->getText();
    if (auto* slider = dynamic_cast<const juce::Slider*> (&c))
        return const_cast<juce::Slider*> (slider)->getTextFromValue (slider->getValue());

    return std::nullopt;
}

juce::String propertyText (const juce::String& name, const juce::var& value)
{
    if (name == "pelkArcColour")
        return hex (juce::Colour ((juce::uint32) static_cast<juce::int64> (value)));

    if (value.isString())
        return value.toString().quoted();

    return value.toString();
}

void describe (const juce::Component& c, int depth, juce::String& out)
{
    auto line = juce::String::repeatedString ("  ", depth) + classNameOf (c)
              + " " + c.getName().quoted()
              + " (" + c.getBounds().toString() + ")"
              + (c.isVisible() ? " visible" : " hidden")
              + (c.isEnabled() ? " enabled" : " disabled");

    if (auto* button = dynamic_cast<const juce::Button*> (&c))
        line << " toggle=" << (button->getToggleState() ? "on" : "off");

    if (const auto text = textOf (c))
        line << " text=" << text->quoted();

    // Only properties actually set on the component are printed, in the order dumpedProperties
    // lists them.
    for (const auto& name : dumpedProperties())
        if (const auto* value = c.getProperties().getVarPointer (juce::Identifier (name)))
            line << " " << name << "=" << propertyText (name, *value);

    out << line << "\n";

    // Children follow their parent in z-order, one level deeper, so the output reads as a
    // pre-order tree.
    for (auto* child : c.getChildren())
        describe (*child, depth + 1, out);
}
} // namespace

juce::String describeTree (const juce::Component& root)
{
    juce::String out;
    describe (root, 0, out);
    return out;
}

namespace
{
// The harness's own connection to the test's X server, to ask it what it shows. Never closed: the
// server goes with the program.
Display* serverConnection()
{
    // Opened once, on the first call, from the DISPLAY the process sees; if the open fails the
    // value stays null and every later isViewable answers false.
    static Display* const connection = XOpenDisplay (nullptr);
    return connection;
}
} // namespace

bool isViewable (const juce::Component& component)
{
    auto* peer = component.getPeer();
    auto* connection = serverConnection();

    if (peer == nullptr || connection == nullptr)
        return false;

    XWindowAttributes attributes {};
    // The peer's native handle is used as the X window id; XGetWindowAttributes returns zero for
    // an unknown window, and IsViewable requires the window and all its ancestors to be mapped.
    return XGetWindowAttributes (connection, (::Window) (juce::pointer_sized_uint) peer->getNativeHandle(), &attributes) != 0
        && attributes.map_state == IsViewable;
}

DesktopWindow::DesktopWindow (juce::Component& c, juce::Rectangle<int> screenBounds, int styleFlags)
    : component (c)
{
    // Bounds are set before addToDesktop so the peer is created at those screen bounds.
    component.setBounds (screenBounds);
    component.addToDesktop (styleFlags);
    component.setVisible (true);

    // A window that never shows records a non-fatal failure; construction still finishes and
    // waiting messages are still delivered.
    EXPECT_TRUE (waitUntil ([this] { return isViewable (component); })) << "the window never showed";
    // The server sent the window's mapping and first expose before it answered that it shows.
    deliverMessages();
}

DesktopWindow::~DesktopWindow()
{
    // Removes only the window; the component belongs to the caller and must outlive this object.
    component.removeFromDesktop();
}

bool xdotool (const juce::StringArray& arguments)
{
    // Only this fixed path is tried; a missing program is reported as a test failure, not just as
    // a false return.
    const juce::File program ("/usr/bin/xdotool");

    if (! program.existsAsFile())
    {
        ADD_FAILURE() << "real input needs xdotool (scripts/setup installs it)";
        return false;
    }

    juce::StringArray command { program.getFullPathName() };
    command.addArray (arguments);

    juce::ChildProcess process;

    if (! process.start (command, 0))
        return false;

    // Stream flags of 0 mean no output is read; a program still running after ten seconds, or one
    // exiting non-zero, counts as failure.
    return process.waitForProcessToFinish (10000) && process.getExitCode() == 0;
}

MouseEventCount::MouseEventCount (juce::Component& c) : component (c)
{
    // true asks for the events of every nested child too, not only those of the component itself.
    component.addMouseListener (this, true);
}

MouseEventCount::~MouseEventCount()
{
    component.removeMouseListener (this);
}
} // namespace uitest
