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
} // namespace

// The whole editor with a voice running, at full size and at three quarters, for a person to
// compare with the intended layout.
TEST (VoiceEditorPicture, FullViewWithAVoiceRunning)
{
    voicetest::Opened opened;

    for (const auto& [zoom, width, height, name] : { std::tuple { 1.0, 1488, 632, "VoiceEditor.full.100" },
                                                     std::tuple { 0.75, 1116, 474, "VoiceEditor.full.75" } })
    {
        opened.content().setZoom (zoom);
        playVoice (opened);
        const auto image = opened.editor->createComponentSnapshot (opened.editor->getLocalBounds(), true, 1.0f);
        EXPECT_EQ (image.getWidth(), width);
        EXPECT_EQ (image.getHeight(), height);
        uitest::writePng (image, name);
    }
}
