#include "engine/loudness/LoudnessMeter.h"
#include "engine/loudness/LoudnessStage.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
constexpr double rate = 44100.0;

// Speech-like bursts from quiet to well over full scale, so the ceiling holds, releases and clips.
struct Program
{
    std::vector<float> left, right;

    Program()
    {
        for (const auto levelDb : { -40.0f, -6.0f, 6.0f, 12.0f, -20.0f })
        {
            auto l = voiceLike (samplesIn (0.4, rate), rate, 3);
            auto r = voiceLike (samplesIn (0.4, rate), rate, 4);
            scale (l, 4.0f * std::pow (10.0f, levelDb / 20.0f));
            scale (r, 4.0f * std::pow (10.0f, levelDb / 20.0f));
            append (left, l);
            append (right, r);
        }
    }
};

// Stretch lengths that cross every boundary the stages keep: look-ahead, hold, meter blocks.
int stretchLength (int index)
{
    constexpr int lengths[] { 1, 7, 32, 64, 300, 33, 4410, 2, 999 };
    return lengths[index % (int) std::size (lengths)];
}
} // namespace

TEST (LoudnessBlocks, StageStretchesMatchPairsForEveryWeight)
{
    const Program program;
    const auto length = (int) program.left.size();

    for (const auto weight : { 0.0f, 0.37f, 1.0f })
    {
        SCOPED_TRACE (weight);
        Voice::LoudnessStage pairs, stretches;

        for (auto* stage : { &pairs, &stretches })
        {
            stage->prepare (rate, 512);
            stage->setCeiling (-1.0f);
        }

        auto left = program.left;
        auto right = program.right;
        auto pairLeft = program.left;
        auto pairRight = program.right;
        auto sawReduction = false;

        for (int start = 0, index = 0; start < length; ++index)
        {
            const auto count = std::min (stretchLength (index), length - start);
            stretches.processBlock (left.data() + start, right.data() + start, count, weight);

            for (int i = start; i < start + count; ++i)
                pairs.process (pairLeft[(size_t) i], pairRight[(size_t) i], weight);

            ASSERT_EQ (stretches.reductionDb(), pairs.reductionDb()) << "stretch at " << start;
            sawReduction = sawReduction || pairs.reductionDb() > 0.0f;
            start += count;
        }

        // With no share the stage is a plain delay and detects nothing.
        EXPECT_EQ (sawReduction, weight > 0.0f);

        for (int i = 0; i < length; ++i)
        {
            ASSERT_EQ (left[(size_t) i], pairLeft[(size_t) i]) << "left " << i;
            ASSERT_EQ (right[(size_t) i], pairRight[(size_t) i]) << "right " << i;
        }
    }
}

TEST (LoudnessBlocks, MeterStretchesMatchPairsAndStopAtEachBlockEnd)
{
    const Program program;
    const auto length = (int) program.left.size();

    for (const auto stereo : { true, false })
    {
        SCOPED_TRACE (stereo);
        Voice::LoudnessMeter pairs, stretches;
        pairs.prepare (rate);
        stretches.prepare (rate);
        auto blocks = 0;

        for (int start = 0, index = 0; start < length; ++index)
        {
            // Asking for more than is left of the block takes only up to its end.
            const auto asked = std::min (stretchLength (index), length - start);
            const auto count = std::min (asked, stretches.samplesToBlockEnd());
            const auto closed = stretches.processBlock (program.left.data() + start, program.right.data() + start, asked, stereo);
            auto pairClosed = false;

            for (int i = start; i < start + count; ++i)
                pairClosed = pairs.process (program.left[(size_t) i], program.right[(size_t) i], stereo);

            ASSERT_EQ (closed, pairClosed) << "stretch at " << start;
            ASSERT_EQ (stretches.samplesToBlockEnd(), pairs.samplesToBlockEnd());
            ASSERT_EQ (stretches.momentaryLufs(), pairs.momentaryLufs());
            ASSERT_EQ (stretches.shortTermLufs(), pairs.shortTermLufs());
            ASSERT_EQ (stretches.integratedLufs(), pairs.integratedLufs());
            ASSERT_EQ (stretches.histogramEntries(), pairs.histogramEntries());
            blocks += closed ? 1 : 0;
            start += count;
        }

        EXPECT_EQ (blocks, length / stretches.blockLengthSamples());
        EXPECT_GT (stretches.momentaryLufs(), -100.0f);
    }
}

// Switched off, the stage runs idle stretches as a bare delay; switched back on, its ceiling must
// see the same detector histories as a stage that took every pair, so a peak right after the
// switch is caught the same way.
TEST (LoudnessBlocks, IdleStretchesMatchPairsAndKeepTheDetectorsReady)
{
    const Program program;
    const auto length = (int) program.left.size();
    Voice::LoudnessStage pairs, stretches;

    for (auto* stage : { &pairs, &stretches })
    {
        stage->prepare (rate, 512);
        stage->setCeiling (-1.0f);
    }

    auto left = program.left;
    auto right = program.right;
    auto pairLeft = program.left;
    auto pairRight = program.right;
    auto idleStretches = 0;

    for (int start = 0, index = 0; start < length; ++index)
    {
        const auto count = std::min (stretchLength (index), length - start);
        // The share goes off and on in turns of about a tenth of a second.
        const auto weight = (start / 4000) % 2 == 0 ? 1.0f : 0.0f;

        if (weight == 0.0f && stretches.isIdle())
        {
            stretches.processIdle (left.data() + start, right.data() + start, count);
            ++idleStretches;
        }
        else
        {
            stretches.processBlock (left.data() + start, right.data() + start, count, weight);
        }

        for (int i = start; i < start + count; ++i)
            pairs.process (pairLeft[(size_t) i], pairRight[(size_t) i], weight);

        ASSERT_EQ (stretches.reductionDb(), pairs.reductionDb()) << "stretch at " << start;
        ASSERT_EQ (stretches.isIdle(), pairs.isIdle()) << "stretch at " << start;
        start += count;
    }

    EXPECT_GT (idleStretches, 10);

    for (int i = 0; i < length; ++i)
    {
        ASSERT_EQ (left[(size_t) i], pairLeft[(size_t) i]) << "left " << i;
        ASSERT_EQ (right[(size_t) i], pairRight[(size_t) i]) << "right " << i;
    }
}
