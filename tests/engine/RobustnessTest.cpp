#include "support/Signals.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

namespace
{
void switchEveryStageOn (VoiceProcessor& processor)
{
    for (auto* id : { "inputOn", "deEsserOn", "expanderOn", "compressorOn", "eqOn", "limiterOn", "outputOn",
                      "loudnessOn", "eqHighPass" })
        setPlain (processor, id, 1.0f);

    setPlain (processor, "inputColour", 1.0f);
    setPlain (processor, "inputDrive", 50.0f);
    setPlain (processor, "inputClarify", 50.0f);
}

// Noise under a syllable-rate envelope with pauses: something every stage reacts to.
std::vector<float> voiceLike (int length, double sampleRate, float amplitude, juce::int64 seed)
{
    auto samples = noise (length, amplitude, seed);

    for (int i = 0; i < length; ++i)
    {
        const auto phase = std::fmod (i / sampleRate * 4.0, 1.0);
        samples[(size_t) i] *= phase < 0.6 ? (float) std::sin (juce::MathConstants<double>::pi * phase / 0.6) : 0.0f;
    }

    return samples;
}

void expectFiniteAndBounded (const std::vector<float>& samples, float bound)
{
    for (size_t i = 0; i < samples.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (samples[i])) << i;
        ASSERT_LE (std::abs (samples[i]), bound) << i;
    }
}

// Runs in blocks whose sizes cycle through sizes.
std::vector<float> runCycling (VoiceProcessor& processor, const std::vector<float>& in, const std::vector<int>& sizes)
{
    std::vector<float> out;
    juce::MidiBuffer midi;
    size_t position = 0;

    for (size_t k = 0; position < in.size(); ++k)
    {
        const auto n = (int) std::min ((size_t) sizes[k % sizes.size()], in.size() - position);
        juce::AudioBuffer<float> block (2, n);
        block.copyFrom (0, 0, in.data() + position, n);
        block.copyFrom (1, 0, in.data() + position, n);
        processor.processBlock (block, midi);
        out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + n);
        position += (size_t) n;
    }

    return out;
}
} // namespace

TEST (Robustness, EveryRateAndBlockSizeGivesFiniteOutput)
{
    const std::vector<int> sizes { 1, 7, 64, 512, 4096, 8192, 8193, 3 };

    for (const auto rate : { 8000.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        auto processor = makeProcessor (Builds::application, rate, 8192);
        switchEveryStageOn (*processor);
        processor->prepareToPlay (rate, 8192);

        const auto out = runCycling (*processor, voiceLike ((int) rate, rate, 0.8f, 3), sizes);
        expectFiniteAndBounded (out, 4.0f);
        EXPECT_LE (processor->getLatencySamples(), 48);
    }
}

TEST (Robustness, ARateChangeBetweenBlocksKeepsTheChainSound)
{
    auto processor = makeProcessor (Builds::application, 48000.0, 512);
    switchEveryStageOn (*processor);
    const auto latency = processor->getLatencySamples();

    for (const auto rate : { 48000.0, 96000.0, 44100.0, 8000.0, 192000.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        processor->prepareToPlay (rate, 512);
        EXPECT_EQ (processor->getLatencySamples(), latency);
        expectFiniteAndBounded (runCycling (*processor, voiceLike ((int) (rate / 4), rate, 0.8f, 4), { 512, 100 }), 4.0f);
    }
}

// Random settings of every parameter and a signal 20 dB over full scale: never a NaN, in any build.
TEST (Robustness, RandomSettingsAndHotInputStayFinite)
{
    juce::Random random (99);

    for (const auto* build : allBuilds())
    {
        SCOPED_TRACE (build->pluginName);

        for (int round = 0; round < 3; ++round)
        {
            auto processor = makeProcessor (*build, 48000.0, 512);

            for (auto* parameter : processor->getParameters())
                parameter->setValueNotifyingHost (random.nextFloat());

            processor->prepareToPlay (48000.0, 512);
            const auto out = runCycling (*processor, voiceLike (24000, 48000.0, 10.0f, round), { 512, 31 });

            for (size_t i = 0; i < out.size(); ++i)
                ASSERT_TRUE (std::isfinite (out[i])) << i;
        }
    }
}

TEST (Robustness, DenormalAndTinyInputGiveFiniteOutput)
{
    auto processor = makeProcessor();
    switchEveryStageOn (*processor);
    processor->prepareToPlay (48000.0, 512);

    std::vector<float> in (48000);

    for (size_t i = 0; i < in.size(); ++i)
        in[i] = (i % 2 == 0 ? 1.0f : -1.0f) * std::numeric_limits<float>::denorm_min() * (float) (i % 7);

    expectFiniteAndBounded (runCycling (*processor, in, { 512 }), 1.0e-3f);
}
