#include "VoiceEditorSupport.h"

#include "support/Run.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

namespace
{
// Plays a voice through the whole chain, ticking the editor every 33 ms of audio as its timer
// would, so the meters, glows and curves show a voice in flight.
void playVoice (voicetest::Opened& opened)
{
    constexpr int blockSize = 528;   // three blocks per 33 ms tick at 48 kHz
    const auto voice = voiceLike (samplesIn (1.7, 48000.0), 48000.0, 7);

    run (*opened.processor, both (voice), blockSize, afterEach ([&] (int block) {
             if ((block + 1) % 3 == 0)
                 opened.content().tick();
         }));
}

juce::Image picture (voicetest::Opened& opened)
{
    return opened.editor->createComponentSnapshot (opened.editor->getLocalBounds(), true, 1.0f);
}
} // namespace

// The whole editor with a voice running, at full size and at three quarters, for a person to
// compare with the intended layout.
TEST (VoiceEditorPicture, FullViewWithAVoiceRunning)
{
    voicetest::Opened opened;

    opened.content().setZoom (1.0);
    playVoice (opened);
    const auto full = picture (opened);
    ASSERT_EQ (full.getWidth(), 1488);
    ASSERT_EQ (full.getHeight(), 632);
    uitest::writePng (full, "VoiceEditor.full.100");

    opened.content().setZoom (0.75);
    playVoice (opened);
    const auto small = picture (opened);
    ASSERT_EQ (small.getWidth(), 1116);
    ASSERT_EQ (small.getHeight(), 474);
    uitest::writePng (small, "VoiceEditor.full.75");
}
