#include "hosting/HostSupport.h"
#include "support/Signals.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>

#include <cstdlib>
#include <optional>
#include <string>

// Each plug-in's own editor as a host opens it: created through the host's editor call, at the
// plug-in's size, drawn in a real window (a picture of the screen is written for a person to look
// at), and without any effect on the sound when opened and closed while audio runs.
namespace
{
using namespace HostSupport;

// The plug-ins store their zoom under the user's home: each test gets a fresh one, so every editor
// opens at 100 % and nothing is left in the real home.
class FreshHome
{
public:
    FreshHome()
    {
        if (const auto* home = std::getenv ("HOME"))
            previous = home;

        folder = juce::File::createTempFile ("home");
        folder.createDirectory();
        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~FreshHome()
    {
        if (previous)
            ::setenv ("HOME", previous->c_str(), 1);
        else
            ::unsetenv ("HOME");

        folder.deleteRecursively();
    }

private:
    std::optional<std::string> previous;
    juce::File folder;
};

// What the window and its children draw, kept by the X server off the screen (the window is
// redirected before it is shown), so that nothing on the screen, such as a pop-up, can cover it.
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

private:
    ::Window window() const { return (::Window) (juce::pointer_sized_uint) component.getWindowHandle(); }

    juce::Image grab (juce::Rectangle<int> area) const
    {
        // The server has no picture of a window before it shows it.
        XWindowAttributes attributes {};

        if (display == nullptr || XGetWindowAttributes (display, window(), &attributes) == 0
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

    juce::Component& component;
    Display* display = nullptr;
};

class HostedEditor : public HostedPluginTest
{
protected:
    FreshHome home;
};

// Blocks of a voice-like signal through the hosted plug-in; between blocks the hook may open or
// close the editor, as a user does while the host plays.
std::vector<float> runWith (juce::AudioPluginInstance& plugin, const std::function<void (int)>& betweenBlocks)
{
    constexpr int blockSize = 512;
    constexpr int blocks = 120;
    const auto input = voiceLike (blockSize * blocks, 48000.0, 7);
    std::vector<float> output;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    plugin.prepareToPlay (48000.0, blockSize);

    for (int block = 0; block < blocks; ++block)
    {
        betweenBlocks (block);

        for (int channel = 0; channel < 2; ++channel)
            buffer.copyFrom (channel, 0, input.data() + block * blockSize, blockSize);

        plugin.processBlock (buffer, midi);
        output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        output.insert (output.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + blockSize);
    }

    plugin.releaseResources();
    return output;
}
} // namespace

TEST_P (HostedEditor, OpensItsOwnEditorAtItsSizeInAWindow)
{
    ASSERT_TRUE (instance->hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);

    // Not JUCE's generic editor: the plug-in's own content size, at 100 %.
    const auto width = deliverable().build.contentWidth;
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    const WindowPicture windowPicture (*editor);
    editor->setVisible (true);
    waitUntil ([&] { return editor->getWidth() == width && editor->getHeight() == 672; });
    deliverMessages();
    EXPECT_EQ (editor->getWidth(), width);
    EXPECT_EQ (editor->getHeight(), 672);

    // JUCE's LV2 host frames the plug-in's window twice over (XEmbed within XEmbed), and the inner
    // frame learns the window's size only from the window's configure events. Those the plug-in's
    // own X connection sends before the frame has asked for them are lost, and the frame stays
    // 1 x 1, showing nothing of the window (more often for a second editor in one program, or
    // under load). A resize of the editor has the host give the plug-in its size again, which the
    // frame then hears.
    if (format() == Format::lv2)
    {
        editor->setSize (width, 673);
        editor->setSize (width, 672);
    }

    // The plug-in's window maps and paints in its own time: wait until the editor's window colour
    // shows at its bottom edge, under the button row.
    const auto windowColour = juce::Colour (0xff0f1012);
    EXPECT_TRUE (waitUntil ([&] { return windowPicture.pixelAt (width / 2, 668) == windowColour; }))
        << "the plug-in's editor never painted its window";

    const auto picture = windowPicture.take();
    ASSERT_TRUE (picture.isValid());

    const auto folder = juce::File (TARVIK_UI_TEST_OUTPUT);
    folder.createDirectory();
    juce::PNGImageFormat png;
    juce::FileOutputStream out (folder.getChildFile (juce::String ("Host.") + deliverable().label + "."
                                                     + nameOf (format()) + ".png"));
    out.setPosition (0);
    out.truncate();
    ASSERT_TRUE (png.writeImageToStream (picture, out));

    closeEditor (editor);
}

TEST_P (HostedEditor, OpeningAndClosingTheEditorLeavesTheSoundAlone)
{
    const auto plain = runWith (*instance, [] (int) {});

    juce::String error;
    auto second = formatManager.createPluginInstance (description, 48000.0, 512, error);
    ASSERT_NE (second, nullptr) << error;

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    const auto withEditor = runWith (*second, [&] (int block)
    {
        if (block == 10 || block == 70)
        {
            editor.reset (second->createEditorIfNeeded());
            deliverMessages();
        }

        if (block == 40 || block == 100)
        {
            closeEditor (editor);
        }
    });

    ASSERT_EQ (plain.size(), withEditor.size());
    size_t firstDifference = plain.size();

    for (size_t i = 0; i < plain.size(); ++i)
        if (plain[i] != withEditor[i])
        {
            firstDifference = i;
            break;
        }

    EXPECT_EQ (firstDifference, plain.size()) << "the outputs part at sample " << firstDifference;
}

INSTANTIATE_TEST_SUITE_P (Hosting, HostedEditor,
                          ::testing::Combine (::testing::Range (0, 7), ::testing::Values (Format::vst3, Format::lv2)),
                          caseName);
