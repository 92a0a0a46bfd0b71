#include "support/InputStages.h"
#include "support/Run.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace InputStages;

namespace
{
// Noise in the voice band: white noise through a fourth-order 4 kHz low-pass.
Signal voiceBandNoise (float amplitude, int length, int seed)
{
    auto s = noise (amplitude, length, seed);
    Voice::Svf sections[2];

    for (auto& section : sections)
        section.setCoefficients (4000.0, fs, 1.0f / 0.7071f);

    for (auto& x : s)
        x = sections[1].lowPass (sections[0].lowPass (x));

    return s;
}

// The application with every stage but the input stage switched off, so the chain is the input
// stage and the loudness stage's look-ahead.
std::unique_ptr<VoiceProcessor> inputStageOnly()
{
    auto processor = makeProcessor (Builds::application, fs, 512);
    switchOff (*processor, everyStageBut ({ "inputOn" }));
    return processor;
}

// The lag (0..maxLag) at which the output best matches the input.
int bestLag (const Signal& in, const Signal& out, size_t from, int maxLag)
{
    auto best = 0;
    auto bestCorrelation = -1.0;

    for (int lag = 0; lag <= maxLag; ++lag)
    {
        double sum = 0.0;

        for (auto i = from; i < out.size(); ++i)
            sum += (double) out[i] * in[i - (size_t) lag];

        if (sum > bestCorrelation)
        {
            bestCorrelation = sum;
            best = lag;
        }
    }

    return best;
}
} // namespace

// Clean with Clarify at 0 and the trim at unity: the input stage is a pure delay of L samples,
// whatever the drive, the piece sizes and the channel count.
TEST (InputStage, CleanIsTheInputDelayedByTheLatencyExactly)
{
    const auto length = samples (1.0);
    const Signal left = noise (railKnee, length, 3);
    const Signal right = sine (1234.0, railKnee, length, fs);

    for (const auto channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        auto colour = preparedColour (0, 100.0f);
        auto clarify = preparedClarify (0.0f);
        const auto latency = colour.latencyInSamples();
        EXPECT_EQ (latency, 4);

        std::vector<Signal> input { left };

        if (channels == 2)
            input.push_back (right);

        const auto afterClarify = runStage (clarify, input, { 1, 7, 512, 300 });
        const auto out = runStage (colour, afterClarify, { 1, 7, 512, 300 });

        for (size_t c = 0; c < input.size(); ++c)
            for (size_t i = 0; i < out[c].size(); ++i)
                ASSERT_EQ (out[c][i], i < (size_t) latency ? 0.0f : input[c][i - (size_t) latency]) << i;
    }
}

// The stage carries all of its state across pieces: the piece sizes, also larger than the
// prepared block, leave the output unchanged (but for the oversampler flushing its tiniest
// filter states to zero at the end of each block).
TEST (InputStage, OutputDoesNotDependOnPieceSizes)
{
    const auto voice = harmonicTone (120.0, voiceEnvelope (12.0), 0.7f, samples (1.0), fs);
    std::vector<Signal> outputs;

    for (const auto& sizes : std::vector<std::vector<int>> { { 512 }, { 1, 7, 100, 513, 2000 } })
    {
        auto clarify = preparedClarify (100.0f);
        auto colour = preparedColour (1, 70.0f);
        const auto afterClarify = runStage (clarify, { voice, voice }, sizes);
        const auto out = runStage (colour, afterClarify, sizes);
        outputs.push_back (afterClarify[0]);
        outputs.push_back (out[0]);
        EXPECT_EQ (out[0], out[1]);
    }

    EXPECT_EQ (outputs[0], outputs[2]);

    for (size_t i = 0; i < outputs[1].size(); ++i)
        ASSERT_NEAR (outputs[1][i], outputs[3][i], 1.0e-6f) << i;
}

TEST (InputStage, InputFarBeyondFullScaleDoesNotBreakIt)
{
    const auto length = samples (1.0);
    auto in = sine (1000.0, 0.01f, length, fs);
    std::fill (in.begin() + 1000, in.begin() + 1512, 1.0e30f);

    for (const auto colour : { 0, 1, 2 })
    {
        SCOPED_TRACE (colour);
        auto clarify = preparedClarify (100.0f);
        auto stage = preparedColour (colour, 100.0f);
        const auto out = runStage (stage, runStage (clarify, { in, in }));

        EXPECT_TRUE (allFinite (out[0]));
        EXPECT_LE (peakOf (out[0]), railCeiling);

        const auto settled = (size_t) samples (0.7);
        EXPECT_NEAR (juce::Decibels::gainToDecibels (rms (out[0], settled) / rms (in, settled)), 0.0f, 0.1f);
    }
}

// Through the whole processor: with the input stage on, off, and switched back and forth while
// audio runs, the output is the input delayed by the reported latency. In Clean that holds
// sample for sample; with Tube the saturated path lines up at the same lag across the voice
// band (the oversampler's filters delay it by about 4.4 samples there, a little more near
// the top of the spectrum).
TEST (InputStage, LatencyIsTrueWithTheStageOnOffAndSwitching)
{
    const auto length = samples (1.5);
    const Stereo in { noise (0.5f, length, 4), noise (0.5f, length, 5) };

    auto processor = inputStageOnly();
    const auto latency = (size_t) processor->getLatencySamples();
    ASSERT_EQ (latency, 36u);

    // On for 7 blocks, off for 7, and so on: each switch crossfades over 20 ms.
    const auto out = run (*processor, in, 480, beforeEach ([&processor] (int block)
    {
        setPlain (*processor, "inputOn", (block / 7) % 2 == 0 ? 1.0f : 0.0f);
    }));

    for (const auto& [input, output] : { std::pair { &in.left, &out.left }, std::pair { &in.right, &out.right } })
        for (size_t i = 0; i < output->size(); ++i)
            ASSERT_EQ ((*output)[i], i < latency ? 0.0f : (*input)[i - latency]) << "sample " << i;

    const Stereo voiceBand { voiceBandNoise (0.5f, length, 6), voiceBandNoise (0.5f, length, 7) };

    for (const auto inputOn : { 1.0f, 0.0f })
    {
        SCOPED_TRACE (inputOn);
        auto tube = inputStageOnly();
        setPlain (*tube, "inputColour", 1.0f);
        setPlain (*tube, "inputDrive", 60.0f);
        setPlain (*tube, "inputOn", inputOn);
        prepareAgain (*tube);
        const auto tubeOut = run (*tube, voiceBand, 512);
        EXPECT_EQ (bestLag (voiceBand.left, tubeOut.left, (size_t) samples (0.2), 100), 36);
        EXPECT_EQ (bestLag (voiceBand.right, tubeOut.right, (size_t) samples (0.2), 100), 36);
    }
}

TEST (InputStage, TrimRampsOver50msThenScalesExactly)
{
    const auto length = samples (0.5);
    const Stereo in { constant (length, 0.5f), constant (length, -0.25f) };
    auto processor = inputStageOnly();
    const auto latency = (size_t) processor->getLatencySamples();
    const auto changeAt = (size_t) samples (0.1);

    const auto out = run (*processor, in, 480, beforeEach ([&processor, changeAt] (int block)
    {
        setPlain (*processor, "inputTrim", (size_t) block * 480 >= changeAt ? -6.0f : 0.0f);
    }));

    const auto gain = std::pow (10.0f, -6.0f * 0.05f);
    // The ramp lands on the gain at its last step.
    const auto rampEnd = changeAt + latency + (size_t) samples (0.05) - 1;

    for (size_t i = latency; i < out.left.size(); ++i)
    {
        if (i < changeAt + latency)
        {
            ASSERT_EQ (out.left[i], 0.5f) << i;
        }
        else if (i < rampEnd)
        {
            ASSERT_LT (out.left[i], out.left[i - 1]) << i;
            ASSERT_GT (out.left[i], 0.5f * gain) << i;
        }
        else
        {
            ASSERT_EQ (out.left[i], 0.5f * gain) << i;
            ASSERT_EQ (out.right[i], -0.25f * gain) << i;
        }
    }
}
