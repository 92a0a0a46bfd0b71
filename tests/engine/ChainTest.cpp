#include "support/Run.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
void expectDelayedCopy (const Signal& in, const Signal& out, int delay)
{
    for (size_t i = 0; i < out.size(); ++i)
    {
        const auto expected = i < (size_t) delay ? 0.0f : in[i - (size_t) delay];
        ASSERT_EQ (out[i], expected) << "sample " << i;
    }
}

std::unique_ptr<VoiceProcessor> processorWithInput (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output)
{
    auto processor = std::make_unique<VoiceProcessor> (Builds::application);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (input);
    layout.outputBuses.add (output);
    EXPECT_TRUE (processor->setBusesLayout (layout));
    processor->setRateAndBufferSizeDetails (48000.0, 512);
    processor->prepareToPlay (48000.0, 512);
    return processor;
}
} // namespace

TEST (Chain, LatencyIsTheInputStagesDelayPlusTheLookAheadInEveryBuild)
{
    for (const auto* build : allBuilds())
    {
        for (const auto rate : { 44100.0, 48000.0, 96000.0 })
        {
            for (const auto blockSize : { 1, 64, 512 })
            {
                SCOPED_TRACE (juce::String (build->pluginName) + " at " + juce::String (rate) + ", blocks of " + juce::String (blockSize));
                const auto processor = makeProcessor (*build, rate, blockSize);
                // JUCE's 4x polyphase oversampler delays by 4.43 samples, rounded to 4.
                EXPECT_EQ (processor->colour.latencyInSamples(), 4);
                EXPECT_EQ (processor->getLatencySamples(), 36);
                EXPECT_EQ (processor->dryDelayLength, 36);
            }
        }
    }
}

// With bypass settled, with nothing switched on, or in the application with only the fixed stages
// on at their defaults, a build must be a pure delay of exactly the latency it reports, or hosts
// misalign it against other tracks, whatever the sizes of the host's blocks.
TEST (Chain, SettledBypassAndStagesOffAreExactlyTheReportedDelay)
{
    enum class Setting { bypassed, everyStageOff, reorderableStagesOff };

    for (const auto* build : allBuilds())
    {
        for (const auto setting : { Setting::bypassed, Setting::everyStageOff, Setting::reorderableStagesOff })
        {
            // In a plug-in its own stage is on and may change the signal.
            if (setting == Setting::reorderableStagesOff && build->isPlugin())
                continue;

            SCOPED_TRACE (juce::String (build->pluginName) + ", setting " + juce::String ((int) setting));
            auto processor = makeProcessor (*build, 48000.0, 512);

            if (setting == Setting::bypassed)
            {
                setPlain (*processor, "bypass", 1.0f);
                prepareAgain (*processor);
            }
            else
            {
                switchOff (*processor, setting == Setting::everyStageOff ? everyStage : reorderableStages);
            }

            // Full scale where nothing touches the signal; below the rail's knee where the input stage's
            // clean path is in it.
            const auto amplitude = setting == Setting::reorderableStagesOff ? 0.5f : 1.0f;
            const auto left = noise (amplitude, 12000, 3);
            const auto right = noise (amplitude * gainFromDb (-6.0), 12000, 4);
            const auto out = run (*processor, { left, right }, { 333, 1, 511, 512, 513, 1300, 4096, 7 });
            expectDelayedCopy (left, out.left, processor->getLatencySamples());
            expectDelayedCopy (right, out.right, processor->getLatencySamples());
        }
    }
}

namespace
{
// Runs 512-sample blocks as a host with a bypass switch of its own does: processBlockBypassed for the
// blocks it has bypassed, processBlock for the others.
Stereo runWithHostBypass (VoiceProcessor& processor, const Stereo& input, const std::function<bool (int block)>& bypassed)
{
    auto output = input;
    juce::MidiBuffer midi;

    for (size_t start = 0, block = 0; start < output.size(); start += 512, ++block)
    {
        float* channels[] { output.left.data() + start, output.right.data() + start };
        juce::AudioBuffer<float> buffer (channels, 2, (int) std::min ((size_t) 512, output.size() - start));

        if (bypassed ((int) block))
            processor.processBlockBypassed (buffer, midi);
        else
            processor.processBlock (buffer, midi);
    }

    return output;
}
} // namespace

// A host's own bypass switch (an LV2 host's lv2:enabled) reaches the processor as processBlockBypassed:
// it takes the chain out exactly as "bypass" does, crossfades included.
TEST (Chain, TheHostsBypassFadesAsBypassDoes)
{
    const auto bypassed = [] (int block) { return block >= 20 && block < 60; };
    const Stereo input { noise (0.5f, 512 * 90, 5), noise (0.5f, 512 * 90, 6) };

    for (const auto* build : allBuilds())
    {
        SCOPED_TRACE (build->pluginName);
        auto byHost = makeProcessor (*build, 48000.0, 512);
        auto byParameter = makeProcessor (*build, 48000.0, 512);

        const auto fromHost = runWithHostBypass (*byHost, input, bypassed);
        const auto fromParameter = run (*byParameter, input, 512, beforeEach ([&] (int block)
        {
            setPlain (*byParameter, "bypass", bypassed (block) ? 1.0f : 0.0f);
        }));

        ASSERT_EQ (fromHost.left, fromParameter.left);
        ASSERT_EQ (fromHost.right, fromParameter.right);
        EXPECT_EQ (byHost->parameterValue ("bypass"), 0.0f);
    }
}

// While either the host's switch or "bypass" asks for it, the output is the input delayed by the
// latency, also as the other one comes and goes.
TEST (Chain, EitherBypassKeepsTheDelayedInput)
{
    const auto left = noise (0.5f, 512 * 40, 7);
    const auto right = noise (0.5f, 512 * 40, 8);

    for (const auto* build : allBuilds())
    {
        SCOPED_TRACE (build->pluginName);
        auto processor = makeProcessor (*build, 48000.0, 512);
        setPlain (*processor, "bypass", 1.0f);
        prepareAgain (*processor);

        const auto out = runWithHostBypass (*processor, { left, right }, [] (int block) { return block % 10 >= 5; });
        expectDelayedCopy (left, out.left, processor->getLatencySamples());
        expectDelayedCopy (right, out.right, processor->getLatencySamples());
    }
}

TEST (Chain, SwitchingTheOutputStageFadesLinearlyOverTwentyMilliseconds)
{
    auto processor = makeProcessor();
    setPlain (*processor, "outputLevel", -6.0f);
    switchOff (*processor);

    // The switch acts where the output stage sits: before the loudness look-ahead, after the input stage's delay.
    const auto latency = (size_t) Voice::LoudnessStage::lookAhead;
    const auto in = both (constant (4000, 0.5f));
    run (*processor, in, 512);
    setPlain (*processor, "outputOn", 1.0f);
    const auto out = run (*processor, in, 512).left;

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
    switchOff (*processor, everyStageBut ({ "outputOn" }));
    setPlain (*processor, "outputLevel", -12.0f);
    setPlain (*processor, "outputPhaseAlign", 1.0f);
    prepareAgain (*processor);

    run (*processor, both (noise (0.5f, 4096, 9)), 512);

    setPlain (*processor, "outputOn", 0.0f);
    const auto next = noise (0.5f, 4096, 10);
    const auto out = run (*processor, both (next), 512).left;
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
        setPlain (*processor, "outputPhaseAlign", 1.0f);
        switchOff (*processor, everyStageBut ({ "outputOn" }));

        const auto length = (int) rate;
        const auto in = sine (724.0, 0.5f, length, rate);
        const auto out = run (*processor, both (in), 512).left;
        const auto latency = (size_t) processor->getLatencySamples();

        for (auto i = (size_t) length / 2; i < (size_t) length; ++i)
            ASSERT_NEAR (out[i], -in[i - latency], 2.0e-4f) << i;
    }
}

// The processed signal falls to silence over 8 ms, the new order applies there, and it rises again.
TEST (Chain, ReorderingFadesOutSwitchesAtSilenceAndFadesBackIn)
{
    auto processor = makeProcessor();
    switchOff (*processor);

    const auto latency = (size_t) Voice::LoudnessStage::lookAhead;
    const auto in = both (constant (3000, 0.5f));
    run (*processor, in, 512);

    processor->setOrder ({ 4, 3, 2, 1, 0 });
    const auto out = run (*processor, in, 512).left;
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
    prepareAgain (*processor);

    const auto in = noise (0.5f, 8000, 5);
    processor->setOrder ({ 2, 0, 4, 1, 3 });
    const auto out = run (*processor, both (in), 256).left;
    expectDelayedCopy (in, out, processor->getLatencySamples());
}

// Mono in, stereo out: both sides identical, and the right meters equal the left ones; with the
// reorderable stages off, both sides are the input itself, delayed.
TEST (Chain, MonoInputIsHeardOnBothSidesAndMeteredAlike)
{
    using Set = juce::AudioChannelSet;

    for (const auto& outputSet : { Set::stereo(), Set::mono() })
    {
        for (const auto stagesOn : { true, false })
        {
            SCOPED_TRACE (outputSet.getDescription() + (stagesOn ? ", at the defaults" : ", reorderable stages off"));
            auto processor = processorWithInput (Set::mono(), outputSet);

            if (! stagesOn)
                switchOff (*processor, reorderableStages);

            const auto channels = outputSet.size();
            juce::AudioBuffer<float> block (channels, 512);
            const auto voice = noise (0.4f, 512, 11);
            juce::MidiBuffer midi;

            for (int repeat = 0; repeat < 20; ++repeat)
            {
                block.copyFrom (0, 0, voice.data(), 512);

                // Whatever the host leaves on the second channel of a mono input is not heard.
                if (channels > 1)
                {
                    block.clear (1, 0, 512);
                    block.setSample (1, 3, 0.9f);
                }

                processor->processBlock (block, midi);
            }

            for (int c = 1; c < channels; ++c)
                for (int i = 0; i < 512; ++i)
                    ASSERT_EQ (block.getSample (c, i), block.getSample (0, i)) << i;

            if (! stagesOn)
            {
                const auto latency = processor->getLatencySamples();

                for (int i = 0; i < 512; ++i)
                    ASSERT_EQ (block.getSample (0, i), voice[(size_t) ((i - latency + 512) % 512)]) << i;
            }

            const auto readings = processor->takeMeterReadings();
            EXPECT_GT (readings.inputPeak[0], 0.0f);
            EXPECT_EQ (readings.inputPeak[1], readings.inputPeak[0]);
            EXPECT_EQ (readings.afterInputPeak[1], readings.afterInputPeak[0]);
            EXPECT_EQ (readings.outputPeak[1], readings.outputPeak[0]);
        }
    }
}

// Constant parameters: how the host cuts the audio into blocks must not change a single sample, nor
// what the loudness stage reads.
TEST (Chain, OutputDoesNotDependOnHowTheHostCutsTheAudio)
{
    const auto length = 48000;
    Stereo in { noise (0.3f, length, 21), sine (220.0, 0.3f, length, 48000.0) };

    // A voice-like envelope, so the dynamics and loudness stages move.
    for (int i = 0; i < length; ++i)
    {
        const auto envelope = 0.5f + 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 3.0 * i / 48000.0);
        in.left[(size_t) i] *= envelope;
        in.right[(size_t) i] *= envelope;
    }

    struct Result
    {
        Stereo out;
        std::array<float, 3> readings;
    };

    const auto inBlocksOf = [&in] (int blockSize)
    {
        auto processor = makeProcessor (Builds::application, 48000.0, 4096);
        setPlain (*processor, "loudnessOn", 1.0f);
        prepareAgain (*processor);
        auto out = run (*processor, in, blockSize);
        return Result { std::move (out), { processor->autoGainDb.load(), processor->shortTermLufs.load(), processor->truePeakDb.load() } };
    };

    const auto reference = inBlocksOf (4096);

    for (const auto blockSize : { 1, 7, 37, 480, 512, 4096, 9000 })
    {
        SCOPED_TRACE (blockSize);
        const auto result = inBlocksOf (blockSize);

        for (size_t i = 0; i < result.out.size(); ++i)
        {
            ASSERT_EQ (result.out.left[i], reference.out.left[i]) << i;
            ASSERT_EQ (result.out.right[i], reference.out.right[i]) << i;
        }

        EXPECT_EQ (result.readings, reference.readings);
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

// A NaN or infinity from the host is treated as silence: it must not poison any stage for good, nor
// the meters.
TEST (Chain, NonFiniteInputIsSilenceAndNothingStaysPoisoned)
{
    auto withBadSamples = noise (0.5f, 48000, 31);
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
        prepareAgain (*processor);
    }

    // A NaN in the last block, so the meters see it without later samples to outgrow it.
    withBadSamples.back() = std::numeric_limits<float>::quiet_NaN();
    withZeros.back() = 0.0f;
    const auto out = run (*poisoned, both (withBadSamples), 512);
    const auto expected = run (*clean, both (withZeros), 512);

    for (size_t i = 0; i < out.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (out.left[i]) && std::isfinite (out.right[i])) << i;
        ASSERT_EQ (out.left[i], expected.left[i]) << i;
    }

    const auto poisonedMeters = poisoned->takeMeterReadings();
    const auto cleanMeters = clean->takeMeterReadings();

    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (poisonedMeters.inputPeak[c], cleanMeters.inputPeak[c]) << c;
        EXPECT_EQ (poisonedMeters.outputPeak[c], cleanMeters.outputPeak[c]) << c;
    }
}

// The de-esser's display must show what enters its slot even while the stage is off.
TEST (Chain, DeEsserCaptureCarriesTheSignalEnteringItsSlotWhenOff)
{
    auto processor = makeProcessor();
    switchOff (*processor);
    processor->editorOpen = true;

    const Stereo in { noise (0.5f, 2048, 41), noise (0.5f, 2048, 42) };
    run (*processor, in, 512);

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
        ASSERT_FLOAT_EQ (captured[i], 0.5f * (in.left[i - inputDelay] + in.right[i - inputDelay])) << i;
}
