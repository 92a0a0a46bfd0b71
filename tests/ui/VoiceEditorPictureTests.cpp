#include "VoiceEditorSupport.h"

#include "RecordingServices.h"
#include "kit/Palettes.h"

#include <gtest/gtest.h>

// The whole editor with a voice running, at full size and at three quarters, for a person to
// compare with the intended layout.
TEST (VoiceEditorPicture, FullViewWithAVoiceRunning)
{
    voicetest::Opened opened;

    for (const auto& [zoom, width, height, name] : { std::tuple { 1.0, 1488, 632, "VoiceEditor.full.100" },
                                                     std::tuple { 0.75, 1116, 474, "VoiceEditor.full.75" } })
    {
        opened.content().setZoom (zoom);
        voicetest::playVoice (opened);
        const auto image = opened.editor->createComponentSnapshot (opened.editor->getLocalBounds(), true, 1.0f);
        EXPECT_EQ (image.getWidth(), width);
        EXPECT_EQ (image.getHeight(), height);
        uitest::writePng (image, name);
    }
}

// The slim view with a voice running and the loudness stage on, and the compressor's panel lent to
// its pop-up, working on the same voice.
TEST (VoiceEditorPicture, SlimViewAndAPopUpWithAVoiceRunning)
{
    uitest::RecordingServices platform; // no real button state closes the pop-up meanwhile
    voicetest::Opened opened;
    auto& content = opened.content();
    setPlain (*opened.processor, "loudnessOn", 1.0f);
    setPlain (*opened.processor, "compressorThreshold", -30.0f);
    setPlain (*opened.processor, "inputColour", 1.0f);

    content.setView (VoiceContent::View::slim);
    content.setZoom (1.0);
    content.toggleSlimStage ("compressorOn");
    ASSERT_NE (content.getPopup(), nullptr);
    // The readout's texts follow every quarter of a second on the clock, which runs slower than
    // the voice: it plays on until they show it.
    voicetest::playVoice (opened, 3.0);
    EXPECT_TRUE (waitUntil ([&]
    {
        voicetest::playVoice (opened, 0.2);
        return content.getSlimStrip().readout.shortTermText != "--.-";
    }));

    const auto strip = opened.editor->createComponentSnapshot (opened.editor->getLocalBounds(), true, 1.0f);
    ASSERT_EQ (strip.getWidth(), 1420);
    ASSERT_EQ (strip.getHeight(), 150);
    uitest::writePng (strip, "VoiceEditor.slim.100");

    auto& popup = *content.getPopup();
    const auto card = popup.createComponentSnapshot (popup.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (card.getWidth(), 168 + 12);
    EXPECT_EQ (card.getHeight(), 524 + 12);
    uitest::writePng (card, "VoiceEditor.slim.popup");

    // The compressor's tile is outlined in its colour, the readout's LED is lit, and the pop-up's
    // corners stay clear around its shadow.
    EXPECT_TRUE (uitest::hasColourAt (strip, 702, 75, qvl::style::colours::compressor, 24));
    EXPECT_TRUE (uitest::hasColourAt (strip, 1256 + 47, 14 + 16, qvl::style::colours::output, 8));
    EXPECT_EQ (card.getPixelAt (0, 0).getAlpha(), 0);
}
