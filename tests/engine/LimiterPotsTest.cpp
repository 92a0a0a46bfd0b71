#include "engine/dynamics/LimiterPots.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace ThresholdPot = Voice::LimiterThresholdPot;
namespace RatioPot = Voice::LimiterRatioPot;

// The position at which the ratio law reaches a slope of 1, the limiter's default.
constexpr float infiniteRatioPosition = 0.790005f;

// The two laws, knob position 0..1 to threshold in dB and to slope.
struct Law
{
    const char* name;
    float (*at) (float position);
};

const Law thresholdLaw { "threshold", ThresholdPot::fromPosition };
const Law ratioLaw { "ratio", RatioPot::slope };

TEST (LimiterPots, LawsPassThroughTheirSamples)
{
    struct Sample
    {
        const Law& law;
        float position;
        float expected;
        float tolerance;
    };

    const Sample samples[] {
        { thresholdLaw, 0.0f, -62.0f, 0.0f },
        { thresholdLaw, 0.1f, -52.03f, 0.005f },
        { thresholdLaw, 0.25f, -42.62f, 0.005f },
        { thresholdLaw, 0.5f, -32.0f, 0.0f },
        { thresholdLaw, 0.75f, -21.38f, 0.005f },
        { thresholdLaw, 1.0f, -2.0f, 0.0f },
        { ratioLaw, 0.0f, 0.0f, 0.0f },
        { ratioLaw, 0.1f, 0.42327f, 5.0e-6f },
        { ratioLaw, 0.25f, 0.60738f, 5.0e-6f },
        { ratioLaw, 0.5f, 0.75659f, 5.0e-6f },
        { ratioLaw, 0.75f, 0.94715f, 5.0e-6f },
        { ratioLaw, 0.9f, 1.25112f, 5.0e-6f },
        { ratioLaw, 1.0f, 2.0f, 0.0f },
        // Positions outside the travel stay at the ends.
        { thresholdLaw, -0.5f, -62.0f, 0.0f },
        { thresholdLaw, 1.5f, -2.0f, 0.0f },
        { ratioLaw, -1.0f, 0.0f, 0.0f },
        { ratioLaw, 2.0f, 2.0f, 0.0f },
    };

    for (const auto& s : samples)
    {
        SCOPED_TRACE (juce::String (s.law.name) + " at " + juce::String (s.position));
        EXPECT_NEAR (s.law.at (s.position), s.expected, s.tolerance);
    }
}

// The inverses (threshold to position, ratio text to position) bisect the laws, which only works
// while they rise over the whole travel.
TEST (LimiterPots, LawsRiseOverTheWholeTravel)
{
    for (const auto* law : { &thresholdLaw, &ratioLaw })
    {
        SCOPED_TRACE (law->name);
        auto previous = law->at (0.0f);

        for (int i = 1; i <= 1000; ++i)
        {
            const auto p = (float) i / 1000.0f;
            const auto value = law->at (p);
            ASSERT_GT (value, previous) << "at " << p;
            previous = value;
        }
    }

    // The ratio law also reaches its ends continuously.
    EXPECT_NEAR (RatioPot::slope (1.0e-6f), 0.0f, 1.0e-3f);
    EXPECT_NEAR (RatioPot::slope (1.0f - 1.0e-6f), 2.0f, 1.0e-3f);
}

TEST (LimiterPots, ThresholdToPositionInvertsTheLaw)
{
    for (int i = 0; i <= 100; ++i)
    {
        const auto p = (float) i / 100.0f;
        EXPECT_NEAR (ThresholdPot::toPosition (ThresholdPot::fromPosition (p)), p, 1.0e-6f) << "at " << p;
    }

    for (float decibels = -62.0f; decibels <= -2.0f; decibels += 0.5f)
        EXPECT_NEAR (ThresholdPot::fromPosition (ThresholdPot::toPosition (decibels)), decibels, 1.0e-4f)
            << "at " << decibels;

    EXPECT_NEAR (ThresholdPot::toPosition (-32.0f), 0.5f, 1.0e-6f);
    EXPECT_NEAR (ThresholdPot::toPosition (-100.0f), 0.0f, 1.0e-6f);
    EXPECT_NEAR (ThresholdPot::toPosition (10.0f), 1.0f, 1.0e-6f);
}

TEST (LimiterPots, ThresholdSnapsToTenthsInsideTheRange)
{
    struct Case
    {
        float decibels;
        float expected;
    };

    const std::vector<Case> cases {
        { -3.04f, -3.0f },
        { -3.0f, -3.0f },
        { -31.96f, -32.0f },
        // Halves go away from zero.
        { -2.25f, -2.3f },
        { -2.04f, -2.0f },
        { -1.0f, -2.0f },
        { -62.04f, -62.0f },
        { -70.0f, -62.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.decibels);
        EXPECT_EQ (ThresholdPot::snap (-62.0f, -2.0f, c.decibels), c.expected);
    }
}

TEST (LimiterPots, PositionForTextHitsTheRatio)
{
    struct Case
    {
        const char* text;
        float expectedSlope;
    };

    const Case cases[] {
        { "4", 0.75f },
        { "4:1", 0.75f },
        { "  4:1 ", 0.75f },
        { "2", 0.5f },
        { "-2", 1.5f },
        { "-1", 2.0f },
        { "1", 0.0f },
        // Infinity:1 is a slope of 1, at one position whatever way it is written.
        { "inf", 1.0f },
        { "INF", 1.0f },
        { "infinity", 1.0f },
        { " Inf:1", 1.0f },
        { "\xe2\x88\x9e:1", 1.0f },
        { "\xe2\x88\x9e", 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto position = RatioPot::positionForText (juce::String (juce::CharPointer_UTF8 (c.text)));
        EXPECT_NEAR (RatioPot::slope (position), c.expectedSlope, c.expectedSlope == 1.0f ? 1.0e-3f : 1.0e-5f);

        if (c.expectedSlope == 1.0f)
        {
            EXPECT_NEAR (position, infiniteRatioPosition, 1.0e-6f);
        }
    }
}

TEST (LimiterPots, PositionForTextBeyondTheEnds)
{
    struct Case
    {
        const char* text;
        float expected;
    };

    // Ratios of magnitude below 1 cannot be reached: positive ones take the 1:1 end, negative the other.
    const std::vector<Case> cases {
        { "0.5", 0.0f },
        { "0", 0.0f },
        { "-0.5", 1.0f },
        { "abc", 0.0f },
        { "", 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (RatioPot::positionForText (c.text), c.expected);
    }
}
} // namespace
