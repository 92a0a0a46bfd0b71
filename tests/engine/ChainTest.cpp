#include "support/Signals.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

namespace
{
constexpr const char* everySwitch[] { "inputOn", "deEsserOn", "expanderOn", "compressorOn",
                                      "eqOn", "limiterOn", "outputOn", "loudnessOn" };

// Switches every stage of the chain off and settles the ramps, so the wet path is a pure delay.
void switchEverythingOff (VoiceProcessor& processor, double sampleRate = 48000.0, int blockSize = 512)
{
    for (auto* id : everySwitch)
        if (processor.apvts.getParameter (id) != nullptr)
            setPlain (processor, id, 0.0f);

    processor.prepareToPlay (sampleRate, blockSize);
}

void expectDelayedCopy (const std::vector<float>& in, const std::vector<float>& out, int delay)
{
    for (size_t i = 0; i < out.size(); ++i)
    {
        const auto expected = i < (size_t) delay ? 0.0f : in[i - (size_t) delay];
        ASSERT_EQ (out[i], expected) << "sample " << i;
    }
}

std::vector<float> constant (int length, float value)
{
    return std::vector<float> ((size_t) length, value);
}
} // namespace

TEST (Chain, LatencyIsTheInputStagesDelayPlusTheLookAheadInEveryBuild)
{
    for (const auto* build : allBuilds())
    {
        for (const auto rate : { 44100.0, 48000.0, 96000.0 })
        {
            SCOPED_TRACE (juce::String (build->pluginName) + " at " + juce::String (rate));
            const auto processor = makeProcessor (*build, rate, 512);
            // JUCE's 4x polyphase oversampler delays by 4.43 samples, rounded to 4.
            EXPECT_EQ (processor->colour.latencyInSamples(), 4);
            EXPECT_EQ (processor->getLatencySamples(), 36);
        }
    }
}

// With bypass settled, or with nothing switched on, a build must be a pure delay of exactly the
// latency it reports, or hosts misalign it against other tracks.
TEST (Chain, SettledBypassAndAllStagesOffAreExactlyTheReportedDelay)
{
    const auto left = noise (6000, 0.5f, 3);
    const auto right = noise (6000, 0.5f, 4);

    for (const auto* build : allBuilds())
    {
        for (const auto bypass : { true, false })
        {
            SCOPED_TRACE (juce::String (build->pluginName) + (bypass ? " bypassed" : " all stages off"));
            auto processor = makeProcessor (*build, 48000.0, 512);

            if (bypass)
            {
                setPlain (*processor, "bypass", 1.0f);
                processor->prepareToPlay (48000.0, 512);
            }
            else
            {
                switchEverythingOff (*processor);
            }

            const auto [outLeft, outRight] = runStereo (*processor, left, right, 333);
            expectDelayedCopy (left, outLeft, processor->getLatencySamples());
            expectDelayedCopy (right, outRight, processor->getLatencySamples());
        }
    }
}

TEST (Chain, SwitchingTheOutputStageFadesLinearlyOverTwentyMilliseconds)
{
    auto processor = makeProcessor();
    switchEverythingOff (*processor);
    setPlain (*processor, "outputLevel", -6.0f);
    processor->prepareToPlay (48000.0, 512);

    // The switch acts where the output stage sits: before the loudness look-ahead, after the input stage's delay.
    const auto latency = (size_t) Voice::LoudnessStage::lookAhead;
    const auto in = constant (4000, 0.5f);
    runStereo (*processor, in, in, 512);
    setPlain (*processor, "outputOn", 1.0f);
    const auto out = runStereo (*processor, in, in, 512).first;

    const auto gain = std::pow (10.0f, -6.0f * 0.05f);

    // The level itself was settled at -6 dB while the stage was off; only the switch ramps.
    // The ramp takes its first step on the first sample after the change.
    for (size_t k = 0; k < 960; k += 97)
    {
        const auto r = (float) (k + 1) / 960.0f;
        EXPECT_NEAR (out[latency + k], 0.5f * (1.0f + r * (gain - 1.0f)), 1.0e-4f) << k;
    }

    EXPECT_FLOAT_EQ (out.back(), 0.5f * gain);
}

TEST (Chain, OutputStageOffFadesLevelAndPhaseAlignOutCompletely)
{
    auto processor = makeProcessor();
    switchEverythingOff (*processor);
    setPlain (*processor, "outputOn", 1.0f);
    setPlain (*processor, "outputLevel", -12.0f);
    setPlain (*processor, "outputPhaseAlign", 1.0f);
    processor->prepareToPlay (48000.0, 512);

    const auto in = noise (4096, 0.5f, 9);
    runStereo (*processor, in, in, 512);

    setPlain (*processor, "outputOn", 0.0f);
    const auto next = noise (4096, 0.5f, 10);
    const auto out = runStereo (*processor, next, next, 512).first;
    const auto latency = (size_t) processor->getLatencySamples();

    // After the 960-sample fade the output is the untouched, delayed input.
    for (size_t i = 960 + latency; i < next.size(); ++i)
        ASSERT_EQ (out[i], next[i - latency]) << i;
}

TEST (Chain, PhaseAlignInvertsA724HertzSineAtEqualLevel)
{
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        auto processor = makeProcessor (Builds::application, rate, 512);
        switchEverythingOff (*processor, rate);
        setPlain (*processor, "outputOn", 1.0f);
        setPlain (*processor, "outputPhaseAlign", 1.0f);
        processor->prepareToPlay (rate, 512);

        const auto length = (int) rate;
        const auto in = sine (724.0, rate, length, 0.5f);
        const auto out = runStereo (*processor, in, in, 512).first;
        const auto latency = (size_t) processor->getLatencySamples();

        for (auto i = (size_t) length / 2; i < (size_t) length; ++i)
            ASSERT_NEAR (out[i], -in[i - latency], 2.0e-4f) << i;
    }
}

// The processed signal falls to silence over 8 ms, the new order applies there, and it rises again.
TEST (Chain, ReorderingFadesOutSwitchesAtSilenceAndFadesBackIn)
{
    auto processor = makeProcessor();
    switchEverythingOff (*processor);

    const auto latency = (size_t) Voice::LoudnessStage::lookAhead;
    const auto in = constant (3000, 0.5f);
    runStereo (*processor, in, in, 512);

    processor->setOrder ({ 4, 3, 2, 1, 0 });
    const auto out = runStereo (*processor, in, in, 512).first;
    const auto fadeLength = 384; // 8 ms at 48 kHz
    const auto step = (float) (1.0 / (0.008 * 48000.0));

    for (int k = 0; k < 2 * fadeLength + 10; ++k)
    {
        const auto fade = k < fadeLength ? 1.0f - (float) (k + 1) * step
                                         : juce::jmin (1.0f, (float) (k + 1 - fadeLength) * step);
        ASSERT_NEAR (out[latency + (size_t) k], 0.5f * juce::jmax (0.0f, fade), 1.0e-4f) << k;
    }

    EXPECT_EQ ((std::array<int, 5> { processor->orderInUse[0], processor->orderInUse[1], processor->orderInUse[2],
                                     processor->orderInUse[3], processor->orderInUse[4] }),
               (std::array<int, 5> { 4, 3, 2, 1, 0 }));
}

TEST (Chain, ReorderingWithBypassSettledLeavesTheOutputAlone)
{
    auto processor = makeProcessor();
    setPlain (*processor, "bypass", 1.0f);
    processor->prepareToPlay (48000.0, 512);

    const auto in = noise (8000, 0.5f, 5);
    processor->setOrder ({ 2, 0, 4, 1, 3 });
    const auto out = runStereo (*processor, in, in, 256).first;
    expectDelayedCopy (in, out, processor->getLatencySamples());
}

// Mono in, stereo out: both sides identical and the right meters equal the left ones.
TEST (Chain, MonoInputIsHeardOnBothSidesAndMeteredAlike)
{
    using Set = juce::AudioChannelSet;

    for (const auto& outputSet : { Set::stereo(), Set::mono() })
    {
        SCOPED_TRACE (outputSet.getDescription());
        VoiceProcessor processor (Builds::application);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (Set::mono());
        layout.outputBuses.add (outputSet);
        ASSERT_TRUE (processor.setBusesLayout (layout));
        processor.prepareToPlay (48000.0, 512);

        const auto channels = outputSet.size();
        juce::AudioBuffer<float> block (channels, 512);
        const auto voice = noise (512, 0.4f, 11);
        block.copyFrom (0, 0, voice.data(), 512);

        // Whatever the host leaves on the second channel of a mono input is not heard.
        if (channels > 1)
        {
            block.clear (1, 0, 512);
            block.setSample (1, 3, 0.9f);
        }

        juce::MidiBuffer midi;

        for (int repeat = 0; repeat < 20; ++repeat)
        {
            block.copyFrom (0, 0, voice.data(), 512);
            processor.processBlock (block, midi);
        }

        if (channels > 1)
        {
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (block.getSample (0, i), block.getSample (1, i)) << i;
        }

        const auto readings = processor.takeMeterReadings();
        EXPECT_GT (readings.inputPeak[0], 0.0f);
        EXPECT_EQ (readings.inputPeak[1], readings.inputPeak[0]);
        EXPECT_EQ (readings.afterInputPeak[1], readings.afterInputPeak[0]);
        EXPECT_EQ (readings.outputPeak[1], readings.outputPeak[0]);
    }
}

// Constant parameters: how the host cuts the audio into blocks must not change a single sample.
TEST (Chain, OutputDoesNotDependOnHowTheHostCutsTheAudio)
{
    const auto length = 48000;
    auto left = noise (length, 0.3f, 21);
    auto right = sine (220.0, 48000.0, length, 0.3f);

    // A voice-like envelope, so the dynamics and loudness stages move.
    for (int i = 0; i < length; ++i)
    {
        const auto envelope = 0.5f + 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 3.0 * i / 48000.0);
        left[(size_t) i] *= envelope;
        right[(size_t) i] *= envelope;
    }

    const auto reference = [&]
    {
        auto processor = makeProcessor (Builds::application, 48000.0, 4096);
        setPlain (*processor, "loudnessOn", 1.0f);
        processor->prepareToPlay (48000.0, 4096);
        return runStereo (*processor, left, right, 4096);
    }();

    for (const auto blockSize : { 1, 7, 512, 4096, 9000 })
    {
        SCOPED_TRACE (blockSize);
        auto processor = makeProcessor (Builds::application, 48000.0, 4096);
        setPlain (*processor, "loudnessOn", 1.0f);
        processor->prepareToPlay (48000.0, 4096);
        const auto [outLeft, outRight] = runStereo (*processor, left, right, blockSize);

        for (size_t i = 0; i < outLeft.size(); ++i)
        {
            ASSERT_EQ (outLeft[i], reference.first[i]) << i;
            ASSERT_EQ (outRight[i], reference.second[i]) << i;
        }
    }
}

TEST (Chain, EmptyBuffersChangeNothing)
{
    auto processor = makeProcessor();
    juce::MidiBuffer midi;

    juce::AudioBuffer<float> noSamples (2, 0);
    processor->processBlock (noSamples, midi);

    juce::AudioBuffer<float> noChannels (0, 256);
    processor->processBlock (noChannels, midi);

    const auto readings = processor->takeMeterReadings();
    EXPECT_EQ (readings.inputPeak[0], 0.0f);
    EXPECT_EQ (readings.outputPeak[0], 0.0f);
    EXPECT_EQ (processor->orderFade, 1.0f);
}

// A NaN or infinity from the host is treated as silence: it must not poison any stage for good.
TEST (Chain, NonFiniteInputIsSilenceAndNothingStaysPoisoned)
{
    auto withBadSamples = noise (48000, 0.5f, 31);
    auto withZeros = withBadSamples;

    for (const auto position : { 100, 101, 5000, 20000 })
    {
        withBadSamples[(size_t) position] = position % 2 == 0 ? std::numeric_limits<float>::quiet_NaN()
                                                              : std::numeric_limits<float>::infinity();
        withZeros[(size_t) position] = 0.0f;
    }

    withBadSamples[30000] = -std::numeric_limits<float>::infinity();
    withZeros[30000] = 0.0f;

    auto poisoned = makeProcessor();
    auto clean = makeProcessor();

    for (auto* processor : { poisoned.get(), clean.get() })
    {
        setPlain (*processor, "loudnessOn", 1.0f);
        processor->prepareToPlay (48000.0, 512);
    }

    const auto out = runStereo (*poisoned, withBadSamples, withBadSamples, 512);
    const auto expected = runStereo (*clean, withZeros, withZeros, 512);

    for (size_t i = 0; i < out.first.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (out.first[i]) && std::isfinite (out.second[i])) << i;
        ASSERT_EQ (out.first[i], expected.first[i]) << i;
    }
}

// The de-esser's display must show what enters its slot even while the stage is off.
TEST (Chain, DeEsserCaptureCarriesTheSignalEnteringItsSlotWhenOff)
{
    auto processor = makeProcessor();
    switchEverythingOff (*processor);
    processor->editorOpen = true;

    const auto left = noise (2048, 0.5f, 41);
    const auto right = noise (2048, 0.5f, 42);
    runStereo (*processor, left, right, 512);

    std::vector<float> captured (2048);
    int pulled = 0;

    while (pulled < 2048)
    {
        const auto got = processor->deEsserFifo.pull (captured.data() + pulled, juce::jmin (1024, 2048 - pulled));
        ASSERT_GT (got, 0);
        pulled += got;
    }

    // The input stage is off, so what enters the slot is the input delayed by the stage's own latency.
    const auto inputDelay = (size_t) processor->colour.latencyInSamples();

    for (size_t i = inputDelay; i < captured.size(); ++i)
        ASSERT_FLOAT_EQ (captured[i], 0.5f * (left[i - inputDelay] + right[i - inputDelay])) << i;
}
