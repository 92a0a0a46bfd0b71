/*
 * Drives the processor through hard conditions and checks that the output stays finite and, where
 * asserted, bounded. The conditions are every sample rate with block sizes that cycle from one
 * sample to past the prepared maximum, a rate change between blocks, random settings of every
 * parameter with very hot input in each build, and denormal input. The helpers switch stages on,
 * build a pulsed noise signal, feed it to both channels in cycling block sizes and read back the
 * left one.
 */
#include "support/Run.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

namespace
{
void switchEveryStageOn (VoiceProcessor& processor)
{
    // Pushes drive, clarify, colour and the high-pass to set values on top of the switches; the
    // tests re-prepare afterwards.
    setSwitches (processor, everyStage, true);
    setPlain (processor, "eqHighPass", 1.0f);
    setPlain (processor, "inputColour", 1.0f);
    setPlain (processor, "inputDrive", 50.0f);
    setPlain (processor, "inputClarify", 50.0f);
}

// Noise under a syllable-rate envelope with pauses: something every stage reacts to.
Signal syllables (int length, double sampleRate, float amplitude, juce::int64 seed)
{
    auto samples = noise (amplitude, length, seed);

    for (int i = 0; i < length; ++i)
    {
        // Four cycles a second: at 48 kHz the phase climbs from 0 to 1 every 12000 samples.
        const auto phase = std::fmod (i / sampleRate * 4.0, 1.0);
        // The first 60% of each cycle is a half sine from zero to one and back, the rest silence;
        // at 48 kHz that is 7200 samples of sound and then 4800 of pause.
        samples[(size_t) i] *= phase < 0.6 ? (float) std::sin (juce::MathConstants<double>::pi * phase / 0.6) : 0.0f;
    }

    return samples;
}

void expectFiniteAndBounded (const Signal& samples, float bound)
{
    for (size_t i = 0; i < samples.size(); ++i)
    {
        // The failing index is streamed, and an ASSERT stops at the first bad sample.
        ASSERT_TRUE (std::isfinite (samples[i])) << i;
        ASSERT_LE (std::abs (samples[i]), bound) << i;
    }
}

// The left output of a mono signal fed to both sides, in blocks whose sizes cycle through sizes.
Signal runCycling (VoiceProcessor& processor, const Signal& in, const std::vector<int>& sizes)
{
    return run (processor, both (in), sizes).left;
}
} // namespace

TEST (Robustness, EveryRateAndBlockSizeGivesFiniteOutput)
{
    // 8193 is one sample more than the 8192 the processor is made with, and 1, 3 and 7 are odd
    // sizes; the run cycles through all eight.
    const std::vector<int> sizes { 1, 7, 64, 512, 4096, 8192, 8193, 3 };

    for (const auto rate : { 8000.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        auto processor = makeProcessor (Builds::application, rate, 8192);
        switchEveryStageOn (*processor);
        prepareAgain (*processor);

        // One second of signal at each rate, since the length in samples equals the rate.
        const auto out = runCycling (*processor, syllables ((int) rate, rate, 0.8f, 3), sizes);
        expectFiniteAndBounded (out, 4.0f);
        // The reported latency must stay within 48 samples at every rate in the list.
        EXPECT_LE (processor->getLatencySamples(), 48);
    }
}

TEST (Robustness, ARateChangeBetweenBlocksKeepsTheChainSound)
{
    auto processor = makeProcessor (Builds::application, 48000.0, 512);
    switchEveryStageOn (*processor);
    // Latency is read once at 48 kHz; each later prepareToPlay must report the same count.
    const auto latency = processor->getLatencySamples();

    for (const auto rate : { 48000.0, 96000.0, 44100.0, 8000.0, 192000.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        processor->prepareToPlay (rate, 512);
        EXPECT_EQ (processor->getLatencySamples(), latency);
        // A quarter second of signal per rate, in blocks that alternate between 512 and 100.
        expectFiniteAndBounded (runCycling (*processor, syllables ((int) (rate / 4), rate, 0.8f, 4), { 512, 100 }), 4.0f);
    }
}

// Random settings of every parameter and a signal 20 dB over full scale: never a NaN, in any build.
TEST (Robustness, RandomSettingsAndHotInputStayFinite)
{
    // The fixed seed makes the random settings repeat from run to run.
    juce::Random random (99);

    for (const auto* build : allBuilds())
    {
        SCOPED_TRACE (build->pluginName);

        for (int round = 0; round < 3; ++round)
        {
            auto processor = makeProcessor (*build, 48000.0, 512);

            // Each normalised value is set through the host path.
            for (auto* parameter : processor->getParameters())
                parameter->setValueNotifyingHost (random.nextFloat());

            prepareAgain (*processor);
            // An amplitude of 10 is 20 dB over full scale and the noise seed changes per round;
            // only finiteness is checked, with no bound.
            const auto out = runCycling (*processor, syllables (24000, 48000.0, 10.0f, round), { 512, 31 });

            for (size_t i = 0; i < out.size(); ++i)
                ASSERT_TRUE (std::isfinite (out[i])) << i;
        }
    }
}

TEST (Robustness, DenormalAndTinyInputGiveFiniteOutput)
{
    auto processor = makeProcessor();
    switchEveryStageOn (*processor);
    prepareAgain (*processor);

    std::vector<float> in (48000);

    // The sign alternates and the magnitude cycles through 0 to 6 times the smallest denormal,
    // following i % 7.
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = (i % 2 == 0 ? 1.0f : -1.0f) * std::numeric_limits<float>::denorm_min() * (float) (i % 7);

    // Input this small must give output no larger than 1e-3.
    expectFiniteAndBounded (runCycling (*processor, in, { 512 }), 1.0e-3f);
}
