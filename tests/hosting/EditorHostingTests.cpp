#include "hosting/HostSupport.h"
#include "hosting/HostedWindow.h"
#include "support/Signals.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

// Each plug-in's own editor as a host opens it: created through the host's editor call, at the
// plug-in's size, drawn in a real window (a picture of the screen is written for a person to look
// at), and without any effect on the sound when opened and closed while audio runs.
namespace
{
using namespace HostSupport;

class HostedEditor : public HostedPluginTest
{
protected:
    TemporaryHome home;    // the plug-ins store their zoom there: every editor opens at 100 %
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
    writePicture (picture, juce::String ("Host.") + deliverable().label + "." + nameOf (format()));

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
