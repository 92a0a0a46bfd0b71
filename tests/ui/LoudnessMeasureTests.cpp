#include "components/LoudnessStrip.h"

#include "SyntheticMouse.h"
#include "support/LoudnessReference.h"
#include "support/Run.h"
#include "support/TestProcessor.h"

// The whole application chain with its default settings, a voice played through it in Measure
// mode, the strip ticking as the editor would: MEASURE, play, APPLY, play again. The output is
// then on the target by the reference meter.
TEST (LoudnessMeasure, MeasureThenApplyPutsAPlayedVoiceOnTheTarget)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 528; // three blocks make one 33 ms editor tick
    constexpr float target = -16.0f;

    auto processor = makeProcessor (Builds::application, rate, blockSize);
    setPlain (*processor, "loudnessOn", 1.0f);
    setPlain (*processor, "loudnessMode", 1.0f);
    setPlain (*processor, "loudnessTarget", 0.0f);
    prepareAgain (*processor);

    LoudnessStrip strip (*processor);
    strip.setSize (150, 600);
    const auto tick = [&] { strip.refresh (processor->takeMeterReadings(), (float) (3 * blockSize) / (float) rate); };
    tick();

    // A quiet voice: about -30 LUFS going in.
    auto voice = voiceLike (samplesIn (20.0, rate), rate, 7);
    {
        ReferenceMeter reference (2, (unsigned long) rate);
        reference.add (interleave (voice, voice, 0, voice.size()));
        scale (voice, gainFromDb (-30.0 - reference.integrated()));
    }

    const auto play = [&]
    {
        return run (*processor, both (voice), blockSize, afterEach ([&] (int block) { if (block % 3 == 2) tick(); }));
    };

    EXPECT_EQ (strip.getStatus(), "NOT MEASURED YET");
    uitest::SyntheticMouse (strip.measureButton).click();
    play();
    tick();
    // The pauses between phrases are not counted.
    EXPECT_EQ (strip.getStatus(), "MEASURING " + juce::String (juce::roundToInt (processor->measuredSeconds.load())) + " S");
    EXPECT_GT (processor->measuredSeconds.load(), 15.0f);
    EXPECT_EQ (strip.measureButton.getButtonText(), "APPLY");

    const auto measured = processor->integratedLufs.load();
    EXPECT_LT (measured, -20.0f) << "the voice went in quiet";
    uitest::SyntheticMouse (strip.measureButton).click();

    ASSERT_TRUE (processor->baseActive.load());
    EXPECT_FLOAT_EQ (processor->loudnessBase.load(), measured);
    EXPECT_EQ (strip.measureButton.getButtonText(), "APPLY") << "the button follows on the next tick";
    tick();
    EXPECT_EQ (strip.measureButton.getButtonText(), "MEASURE");
    EXPECT_EQ (strip.getStatus(), "PLAY TO CHECK") << "no audio has run since APPLY: the old measurement is not shown";

    const auto output = play();
    tick();

    // Skip the first second, while the gain still settles.
    ReferenceMeter reference (2, (unsigned long) rate);
    const auto skip = (size_t) samplesIn (1.0, rate);
    reference.add (interleave (output.left, output.right, skip, output.size() - skip));

    EXPECT_NEAR (reference.integrated(), target, 0.5);
    EXPECT_NEAR (processor->integratedLufs.load(), target, 0.5);
    EXPECT_EQ (strip.getStatus(), "ON TARGET");
}
