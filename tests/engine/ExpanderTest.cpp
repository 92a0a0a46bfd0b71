/*
 * Tests a voice expander by driving it and by calling its static helpers. makeExpander builds one
 * at 48 kHz with a given threshold, ratio and range, then resets it. reductionAfter feeds it a
 * steady stereo sine and averages the reduction that process returns over the last 100 ms. The
 * tests check the default ratio constant, steady-state reductions from settledReductionDb, range
 * capping through process, and the rounded corner that limitToRange puts on the cap.
 */
#include "AnalogReference.h"

#include "engine/dynamics/Expander.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double toneFrequency = 1000.0;
constexpr float defaultAttackMs = Voice::detectorTimeMs;
constexpr float defaultReleaseMs = Voice::Expander::unitReleaseMs;
constexpr float fullRange = 60.0f;

Voice::Expander makeExpander (float threshold, float ratio, float range = fullRange)
{
    Voice::Expander expander;
    expander.prepare (sampleRate);
    expander.setParameters (threshold, ratio, defaultAttackMs, defaultReleaseMs, range);
    // reset comes after setParameters, so each run begins from the reset state with the new
    // settings already in place.
    expander.reset();
    return expander;
}

// Runs a steady sine whose detector level is levelDb; returns the mean reduction over the last 100 ms.
float reductionAfter (Voice::Expander& expander, double levelDb, double seconds, float* largestOutput = nullptr)
{
    const auto amplitude = AnalogReference::sineAmplitudeFor (levelDb, toneFrequency, sampleRate);
    const auto phaseStep = 2.0 * 3.141592653589793 * toneFrequency / sampleRate;
    const auto samples = (int) (seconds * sampleRate);
    // For one second this is 48000 samples, with a 4800-sample tail; seconds must be at least 0.1
    // so that the tail lies inside the run.
    const auto tail = (int) (0.1 * sampleRate);
    auto sum = 0.0;

    for (int i = 0; i < samples; ++i)
    {
        auto left = (float) (amplitude * std::sin (phaseStep * i));
        auto right = left;
        // process may change left and right in place; the value it returns is the reduction that
        // gets averaged.
        const auto g = expander.process (left, right);

        if (i >= samples - tail)
        {
            sum += g;

            // The caller must initialise largestOutput; only peaks in the tail are compared
            // against it.
            if (largestOutput != nullptr)
                *largestOutput = std::max (*largestOutput, std::abs (left));
        }
    }

    return (float) (sum / tail);
}

TEST (Expander, DefaultRatioIsOneMoreThanTheHardwareSlope)
{
    // An exact float comparison, so hardwareSlope must come out at 0.8629446 to the last bit.
    EXPECT_EQ ((float) (1.0 + Voice::Expander::hardwareSlope()), 1.8629446f);
}

// Steep settings run into the control element's 100 dB within a few dB.
TEST (Expander, SteepRatioReachesTheControlElementsLimit)
{
    auto steep = makeExpander (-40.0f, 20.0f);
    // -47 dB is 7 dB below the -40 dB threshold, and the result is exactly the 100 dB ceiling.
    EXPECT_EQ (steep.settledReductionDb (-47.0f), 100.0);
}

TEST (Expander, UnityRatioLeavesTheBiasReductionAtEveryLevel)
{
    auto expander = makeExpander (-40.0f, 1.0f);

    for (const auto level : { -120.0f, -60.0f, -40.0f, -10.0f, 0.0f })
        EXPECT_NEAR (expander.settledReductionDb (level), 0.507, 5e-4) << level;
}

TEST (Expander, ZeroRangeNeverReduces)
{
    auto expander = makeExpander (-20.0f, 4.0f, 0.0f);
    auto largest = 0.0f;
    EXPECT_EQ (reductionAfter (expander, -60.0, 1.0, &largest), 0.0f);
    // The output peak equals the input amplitude within 1e-6, so a zero range passes the tone
    // unchanged.
    EXPECT_NEAR (largest, AnalogReference::sineAmplitudeFor (-60.0, toneFrequency, sampleRate), 1e-6);
}

TEST (Expander, RangeCapsTheReduction)
{
    auto expander = makeExpander (-20.0f, 4.0f, 20.0f);
    // -60 dB is 40 dB below the threshold; the full-range case below shows the uncapped reduction
    // reaching 100 dB, so exactly 20 here is the cap.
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

        // The sweep checks that the curve never falls, rises at most about one step per 0.01 dB
        // step, and never exceeds the range.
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
