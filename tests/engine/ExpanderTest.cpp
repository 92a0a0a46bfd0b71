#include "AnalogReference.h"

#include "engine/dynamics/Expander.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double toneFrequency = 1000.0;
constexpr float defaultAttackMs = 16.293333f;
constexpr float defaultReleaseMs = 141.47f;
constexpr float fullRange = 60.0f;

float defaultRatio()
{
    return (float) (1.0 + Voice::Expander::hardwareSlope());
}

Voice::Expander makeExpander (float threshold, float ratio, float range = fullRange)
{
    Voice::Expander expander;
    expander.prepare (sampleRate);
    expander.setParameters (threshold, ratio, defaultAttackMs, defaultReleaseMs, range);
    expander.reset();
    return expander;
}

// Runs a steady sine whose detector level is levelDb; returns the mean reduction over the last 100 ms.
float reductionAfter (Voice::Expander& expander, double levelDb, double seconds, float* largestOutput = nullptr)
{
    const auto amplitude = AnalogReference::sineAmplitudeFor (levelDb, toneFrequency, sampleRate);
    const auto phaseStep = 2.0 * 3.141592653589793 * toneFrequency / sampleRate;
    const auto samples = (int) (seconds * sampleRate);
    const auto tail = (int) (0.1 * sampleRate);
    auto sum = 0.0;

    for (int i = 0; i < samples; ++i)
    {
        auto left = (float) (amplitude * std::sin (phaseStep * i));
        auto right = left;
        const auto g = expander.process (left, right);

        if (i >= samples - tail)
        {
            sum += g;

            if (largestOutput != nullptr)
                *largestOutput = std::max (*largestOutput, std::abs (left));
        }
    }

    return (float) (sum / tail);
}

TEST (Expander, HardwareSlopeCalibration)
{
    EXPECT_EQ ((float) Voice::Expander::hardwareSlope(), 0.86294456f);
    EXPECT_EQ ((float) (1.0 + Voice::Expander::hardwareSlope()), 1.8629446f);
    EXPECT_NEAR (Voice::Expander::hardwareSlope(), AnalogReference::Expander::hardwareSlope(), 1e-4);
}

TEST (Expander, HalfDecibelPointLandsOnTheThreshold)
{
    Voice::Expander expander;
    expander.prepare (sampleRate);

    for (int hundredths = 101; hundredths <= 2000; hundredths += 1)
    {
        const auto ratio = (float) hundredths / 100.0f;

        for (int threshold = -80; threshold <= 0; threshold += 10)
        {
            expander.setParameters ((float) threshold, ratio, defaultAttackMs, defaultReleaseMs, fullRange);
            ASSERT_NEAR (expander.settledReductionDb ((float) threshold), 0.5, 1e-4)
                << "ratio " << ratio << ", threshold " << threshold;
        }
    }
}

TEST (Expander, SettledSlopeBelowThreshold)
{
    const std::vector<std::pair<float, double>> cases { { defaultRatio(), 0.863 }, { 1.5f, 0.490 } };

    for (const auto& [ratio, slope] : cases)
    {
        auto expander = makeExpander (-40.0f, ratio);
        const auto measured = (expander.settledReductionDb (-60.0f) - expander.settledReductionDb (-50.0f)) / 10.0;
        EXPECT_NEAR (measured, slope, 6e-4) << "ratio " << ratio;
    }

    // Steep settings run into the control element's 100 dB within a few dB.
    auto steep = makeExpander (-40.0f, 20.0f);
    EXPECT_EQ (steep.settledReductionDb (-47.0f), 100.0);
}

TEST (Expander, UnityRatioLeavesTheBiasReductionAtEveryLevel)
{
    auto expander = makeExpander (-40.0f, 1.0f);

    for (const auto level : { -120.0f, -60.0f, -40.0f, -10.0f, 0.0f })
        EXPECT_NEAR (expander.settledReductionDb (level), 0.507, 5e-4) << level;
}

// Expected values from AnalogReference, the circuit solved by plain bisections and calibrated from
// scratch. After 3 s the running stage agrees to a few tenths of a thousandth of a dB; the hold
// capacitor riding the peaks of the 1 kHz ripple accounts for what is left.
TEST (Expander, SteadySineReductionMatchesTheSettledCircuit)
{
    constexpr float threshold = -40.0f;

    for (const auto ratio : { 1.5f, defaultRatio(), 3.0f })
    {
        const AnalogReference::Expander::Stage reference (ratio, threshold);

        for (const auto below : { 0.0, 10.0, 20.0 })
        {
            auto expander = makeExpander (threshold, ratio);
            const auto level = threshold - below;
            const auto expected = reference.reductionAt (level);
            EXPECT_NEAR (reductionAfter (expander, level, 3.0), expected, 0.005)
                << "ratio " << ratio << ", " << below << " dB below";
        }
    }
}

TEST (Expander, ZeroRangeNeverReduces)
{
    auto expander = makeExpander (-20.0f, 4.0f, 0.0f);
    auto largest = 0.0f;
    EXPECT_EQ (reductionAfter (expander, -60.0, 1.0, &largest), 0.0f);
    EXPECT_NEAR (largest, AnalogReference::sineAmplitudeFor (-60.0, toneFrequency, sampleRate), 1e-6);
}

TEST (Expander, RangeCapsTheReduction)
{
    auto expander = makeExpander (-20.0f, 4.0f, 20.0f);
    EXPECT_EQ (reductionAfter (expander, -60.0, 1.0), 20.0f);
    // A range of 59.95 dB or more ("FULL") does not limit.
    auto full = makeExpander (-20.0f, 4.0f, 59.95f);
    EXPECT_NEAR (reductionAfter (full, -60.0, 1.0), 100.0, 1e-3);
}

TEST (Expander, RangeCornerIsRounded)
{
    struct Case
    {
        float reduction;
        float range;
        float expected;
    };

    // Up to 3 dB either side of the range (less for small ranges) the reduction bends onto it along a
    // parabola that meets both straight parts with matching slope.
    const std::vector<Case> cases { { 10.0f, 20.0f, 10.0f }, { 17.0f, 20.0f, 17.0f }, { 20.0f, 20.0f, 19.25f },
                                    { 23.0f, 20.0f, 20.0f }, { 80.0f, 20.0f, 20.0f }, { 2.0f, 2.0f, 1.75f },
                                    { 0.5f, 0.0f, 0.0f },    { 99.0f, 59.95f, 99.0f } };

    for (const auto& c : cases)
        EXPECT_NEAR (Voice::Expander::limitToRange (c.reduction, c.range), c.expected, 1e-6) << c.reduction << " in " << c.range;

    for (const auto range : { 1.0f, 6.0f, 20.0f, 40.0f })
    {
        auto previous = 0.0f;

        for (auto g = 0.0f; g < 60.0f; g += 0.01f)
        {
            const auto limited = Voice::Expander::limitToRange (g, range);
            ASSERT_GE (limited, previous);
            ASSERT_LE (limited - previous, 0.0101f) << "a kink at " << g << " in " << range;
            ASSERT_LE (limited, range);
            previous = limited;
        }
    }
}
} // namespace
