#include "engine/loudness/InterSamplePeak.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
using Voice::InterSamplePeak;

// The detector written the plain way: phase by phase, taps summed from the newest sample back.
class PlainDetector
{
public:
    float process (float x)
    {
        samples.insert (samples.begin(), x);
        samples.resize (InterSamplePeak::taps, 0.0f);
        auto peak = 0.0f;

        for (int i = 0; i < InterSamplePeak::phases; ++i)
        {
            auto y = 0.0f;

            for (int k = 0; k < InterSamplePeak::taps; ++k)
            {
                const auto term = InterSamplePeak::coefficient (i, k) * samples[(size_t) k];
                y += term;
            }

            if (std::abs (y) > peak)
                peak = std::abs (y);
        }

        return peak;
    }

private:
    std::vector<float> samples;
};

float toDb (float gain)
{
    return 20.0f * std::log10 (gain);
}
} // namespace

TEST (InterSamplePeak, GivesBitForBitThePlainPhaseByPhaseSums)
{
    InterSamplePeak detector;
    PlainDetector plain;
    juce::Random random (7);

    for (int n = 0; n < 2000; ++n)
    {
        const auto x = random.nextFloat() * 2.0f - 1.0f;
        ASSERT_EQ (detector.process (x, true), plain.process (x)) << "sample " << n;
    }
}

TEST (InterSamplePeak, EveryPhaseIsFlatUpToFourTenthsOfTheRate)
{
    for (int i = 0; i < InterSamplePeak::phases; ++i)
    {
        for (double f = 0.0; f <= 0.4; f += 0.01)
        {
            std::complex<double> response;

            for (int k = 0; k < InterSamplePeak::taps; ++k)
                response += (double) InterSamplePeak::coefficient (i, k) * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * f * k);

            EXPECT_NEAR (std::abs (response), 1.0, 1.0e-4) << "phase " << i << " at " << f << " fs";
        }
    }
}

TEST (InterSamplePeak, FirstEstimatesSeeZerosInPlaceOfMissingHistory)
{
    InterSamplePeak detector;

    for (int n = 0; n < 60; ++n)
    {
        // With a constant 1 the estimate is the largest partial sum of a phase's newest n + 1 taps.
        auto expected = 0.0f;

        for (int i = 0; i < InterSamplePeak::phases; ++i)
        {
            auto sum = 0.0f;

            for (int k = 0; k <= std::min (n, InterSamplePeak::taps - 1); ++k)
                sum += InterSamplePeak::coefficient (i, k);

            expected = std::max (expected, std::abs (sum));
        }

        EXPECT_FLOAT_EQ (detector.process (1.0f, true), expected) << "sample " << n;

        if (n >= InterSamplePeak::taps - 1)
        {
            EXPECT_NEAR (expected, 1.0f, 1.0e-6f);
        }
    }

    detector.clear();
    EXPECT_LT (detector.process (1.0f, true), 0.1f);
}

TEST (InterSamplePeak, StoringWithoutComputingReturnsZeroAndKeepsTheHistory)
{
    InterSamplePeak computing, storing;
    juce::Random random (3);

    for (int n = 0; n < 500; ++n)
    {
        const auto x = random.nextFloat() * 2.0f - 1.0f;
        const auto expected = computing.process (x, true);
        const auto compute = n % 100 > 60;
        const auto estimate = storing.process (x, compute);

        EXPECT_EQ (estimate, compute ? expected : 0.0f) << "sample " << n;
    }
}

struct SineCase
{
    int periodSamples;
    double phaseDegrees;
};

class InterSamplePeakSine : public testing::TestWithParam<SineCase> {};

TEST_P (InterSamplePeakSine, ReadsTheTruePeakBetweenSamples)
{
    const auto [period, phaseDegrees] = GetParam();
    InterSamplePeak detector;
    const auto phase = juce::degreesToRadians (phaseDegrees);
    auto samplePeak = 0.0f;
    auto truePeak = 0.0f;

    for (int n = 0; n < 2000; ++n)
    {
        const auto x = (float) std::sin (2.0 * juce::MathConstants<double>::pi * n / period + phase);
        const auto estimate = detector.process (x, true);

        if (n > 100)
        {
            samplePeak = std::max (samplePeak, std::abs (x));
            truePeak = std::max (truePeak, estimate);
        }
    }

    EXPECT_LT (samplePeak, 0.98f) << "the case must put the samples below the true peak";
    EXPECT_LE (toDb (truePeak), 0.2f);
    EXPECT_GE (toDb (truePeak), -0.4f);
}

INSTANTIATE_TEST_SUITE_P (QuarterSixthEighthOfTheRate, InterSamplePeakSine,
                          testing::Values (SineCase { 4, 45.0 }, SineCase { 4, 30.0 }, SineCase { 4, 20.0 },
                                           SineCase { 6, 0.0 }, SineCase { 6, 15.0 },
                                           SineCase { 8, 22.5 }, SineCase { 8, 30.0 }));

TEST (InterSamplePeak, QuarterRateSineAtFortyFiveDegreesReadsNearlyThreeDecibelsOverItsSamples)
{
    InterSamplePeak detector;
    auto truePeak = 0.0f;
    const float pattern[4] { 0.70710678f, 0.70710678f, -0.70710678f, -0.70710678f };

    for (int n = 0; n < 400; ++n)
    {
        const auto estimate = detector.process (pattern[n % 4], true);

        // Past the start, where partial histories can overshoot.
        if (n >= InterSamplePeak::taps)
            truePeak = std::max (truePeak, estimate);
    }

    EXPECT_NEAR (truePeak, 0.995f, 0.004f);
}

// processAbove may skip an estimate only when it cannot exceed the floor. The signals include
// windows matched to a phase's tap signs, where that phase's sum reaches the window's peak times
// its whole absolute tap sum: the worst case for any bound built from the peak.
TEST (InterSamplePeak, ProcessAboveGivesEveryEstimateThatExceedsTheFloor)
{
    juce::Random random (11);
    std::vector<float> signal;

    for (int n = 0; n < 3000; ++n)
        signal.push_back ((random.nextFloat() * 2.0f - 1.0f) * (n % 700 < 350 ? 1.0f : 0.2f));

    for (int phase = 0; phase < InterSamplePeak::phases; ++phase)
    {
        for (int repeat = 0; repeat < 2; ++repeat)
        {
            // Oldest first, so the newest sample meets tap 0.
            for (int k = InterSamplePeak::taps - 1; k >= 0; --k)
                signal.push_back (InterSamplePeak::coefficient (phase, k) < 0.0f ? -0.9f : 0.9f);
        }
    }

    for (const auto floor : { 0.0f, 0.05f, 0.5f, 0.85f, 0.9f, 1.0f, 1.2f, 1.6f, 2.0f, 2.2f, 2.24f })
    {
        InterSamplePeak reference, single, left, right;

        for (size_t n = 0; n < signal.size(); ++n)
        {
            const auto x = signal[n];
            const auto other = signal[(n * 7) % signal.size()];
            const auto expected = reference.process (x, true);
            const auto estimate = single.processAbove (x, floor);
            const auto pair = InterSamplePeak::processAbove (left, right, x, other, floor);

            if (expected > floor)
            {
                ASSERT_EQ (estimate, expected) << "floor " << floor << " sample " << n;
                ASSERT_GE (pair, expected) << "floor " << floor << " sample " << n;
            }
            else
            {
                ASSERT_LE (estimate, floor) << "floor " << floor << " sample " << n;
            }
        }
    }
}

TEST (InterSamplePeak, ThePairGivesTheLargerOfTheTwoEstimatesBitForBit)
{
    InterSamplePeak left, right, referenceLeft, referenceRight;
    juce::Random random (5);

    for (int n = 0; n < 2000; ++n)
    {
        const auto l = random.nextFloat() * 2.0f - 1.0f;
        const auto r = (random.nextFloat() * 2.0f - 1.0f) * (n % 500 < 250 ? 1.0f : 0.1f);
        const auto expected = std::max (referenceLeft.process (l, true), referenceRight.process (r, true));
        const auto floor = 0.0f;
        ASSERT_EQ (InterSamplePeak::processAbove (left, right, l, r, floor), expected) << "sample " << n;
    }
}

// With the floor just under each estimate, any bound that underrates the window (a peak missed
// when the largest sample leaves, say) skips an estimate that was needed. Isolated impulses make
// the window's peak a single sample at every age in turn.
TEST (InterSamplePeak, ProcessAboveNeverSkipsAnEstimateJustOverAMovingFloor)
{
    std::vector<float> signal;
    juce::Random random (13);

    // Spacings from 41 to 47 leave the next impulse at each of the newest ages when one leaves.
    for (const auto spacing : { 1, 3, 5, 17, 20, 30, 36, 41, 42, 43, 44, 45, 46, 47, 48, 49, 60 })
    {
        for (int n = 0; n < 400; ++n)
        {
            const auto height = n % spacing == 0 ? 0.2f + 0.8f * random.nextFloat() : 0.0f;
            signal.push_back (random.nextBool() ? height : -height);
        }
    }

    for (int n = 0; n < 1000; ++n)
        signal.push_back ((random.nextFloat() * 2.0f - 1.0f) * (n % 300 < 20 ? 1.0f : 0.05f));

    InterSamplePeak reference, single, left, right;

    for (size_t n = 0; n < signal.size(); ++n)
    {
        const auto x = signal[n];
        const auto expected = reference.process (x, true);
        const auto floor = expected * 0.999f;

        ASSERT_EQ (single.processAbove (x, floor), expected) << "sample " << n;
        ASSERT_EQ (InterSamplePeak::processAbove (left, right, x, 0.0f, floor), expected) << "sample " << n;
    }
}

// The estimate's eight points all fall between samples, so on a tone whose samples sit on its
// peaks it reads under the sample peak; peakAbove takes the sample at the centre of the window,
// 24 samples back, whenever that is the larger.
TEST (InterSamplePeak, PeakAboveIsTheLargerOfTheEstimateAndTheCentreSample)
{
    std::vector<float> signal;
    juce::Random random (19);

    for (int n = 0; n < 1500; ++n)
        signal.push_back ((random.nextFloat() * 2.0f - 1.0f) * (n % 500 < 250 ? 1.0f : 0.3f));

    // Quarter rate at half scale, phase 0: samples 0, 0.5, 0, -0.5, whose estimates read -6.06 dB.
    for (int n = 0; n < 400; ++n)
        signal.push_back (n % 2 == 0 ? 0.0f : (n % 4 == 1 ? 0.5f : -0.5f));

    for (const auto floor : { 0.0f, 0.3f, 0.49f, 0.9f, 1.5f })
    {
        InterSamplePeak reference, single, left, right;
        auto sawCentre = false;

        for (size_t n = 0; n < signal.size(); ++n)
        {
            const auto x = signal[n];
            const auto centre = n >= (size_t) InterSamplePeak::centreAge ? std::abs (signal[n - (size_t) InterSamplePeak::centreAge]) : 0.0f;
            const auto estimate = reference.process (x, true);
            const auto expected = std::max (estimate, centre);
            const auto peak = single.peakAbove (x, floor);
            const auto pair = InterSamplePeak::peakAbove (left, right, 0.5f * x, x, floor);
            sawCentre = sawCentre || (centre > estimate && centre > floor);

            if (expected > floor)
            {
                ASSERT_EQ (peak, expected) << "floor " << floor << " sample " << n;
                ASSERT_EQ (pair, expected) << "floor " << floor << " sample " << n;
            }
            else
            {
                ASSERT_LE (peak, floor) << "floor " << floor << " sample " << n;
            }
        }

        EXPECT_TRUE (sawCentre || floor >= 1.0f) << "floor " << floor;
    }
}
