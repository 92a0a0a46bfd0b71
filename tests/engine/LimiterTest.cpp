#include "engine/dynamics/Limiter.h"
#include "engine/dynamics/LimiterPots.h"
#include "support/Run.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr float hardKnee = 0.0f;
constexpr float softKnee = 1.0f;
// The ratio pot's position for a slope of 1 (limiting, "∞:1").
constexpr float unitSlopePosition = 0.790005f;
constexpr float defaultReleaseMs = 90.0f;

Voice::Limiter makeLimiter (float threshold, float knee, float ratioPosition, float releaseMs = defaultReleaseMs)
{
    Voice::Limiter limiter;
    limiter.setParameters (threshold, knee, ratioPosition, releaseMs);
    limiter.prepare (sampleRate);
    return limiter;
}

// Amplitude of an fs/2 square (+a, -a, ...) whose detector power, after the detector's high-pass, is
// levelDb: at fs/2 the one-pole high-pass has the exact gain 2c / (1 + c), and the square's power is
// constant from sample to sample, so the detector settles on it exactly.
float nyquistAmplitudeFor (float levelDb)
{
    const auto c = 1.0 / (1.0 + 1.0 / (sampleRate * 0.011781));
    return (float) (std::pow (10.0, levelDb / 20.0) * (1.0 + c) / (2.0 * c));
}

// Runs the square for the given seconds and returns the last reduction.
float runNyquistSquare (Voice::Limiter& limiter, float levelDb, double seconds, std::vector<float>* reductions = nullptr)
{
    const auto amplitude = nyquistAmplitudeFor (levelDb);
    auto g = 0.0f;

    for (int i = 0; i < (int) (seconds * sampleRate); ++i)
    {
        auto left = (i & 1) != 0 ? -amplitude : amplitude;
        auto right = left;
        g = limiter.process (left, right);

        if (reductions != nullptr)
            reductions->push_back (g);
    }

    return g;
}

TEST (Limiter, SoftKneeTable)
{
    const auto& table = Voice::LimiterKnee::table();
    ASSERT_EQ (table.size(), 3201u);

    const std::vector<std::pair<float, float>> samples { { -40.0f, 0.0f },     { -30.0f, 0.0148f }, { -20.0f, 0.2348f },
                                                         { -10.0f, 2.1211f },  { 0.0f, 7.4677f },   { 10.0f, 14.9104f },
                                                         { 20.0f, 23.2648f },  { 100.0f, 97.9476f } };

    for (const auto& [over, expected] : samples)
        EXPECT_NEAR (Voice::LimiterKnee::soft (over), expected, 1e-4f) << over;

    // Each entry is the resistor's share of the knee voltage: put back into the diode law, the diode's
    // share and the resistor's must add up to the voltage for that level.
    for (size_t i = 0; i < table.size(); ++i)
    {
        if (table[i] <= 0.0f)
            continue;

        const auto over = -60.0 + 0.05 * (double) i;
        const auto d = over * 0.012244023438171532 + 0.4626907062675232;
        const auto u = (double) table[i] * 0.012244023438171532;
        ASSERT_NEAR (0.045292704 * std::log1p (u / 2.52e-05) + u, d, 1e-6 * (1.0 + d)) << over << " dB";
    }

    // Below the table the knee stays at its first entry; above it the last segment carries on.
    EXPECT_EQ (Voice::LimiterKnee::soft (-80.0f), table.front());
    const auto lastStep = table[3200] - table[3199];
    EXPECT_NEAR (Voice::LimiterKnee::soft (110.0f), table[3200] + lastStep * 200.0f, 1e-3f);
}

TEST (Limiter, SteadyReductionFollowsTheKneeAndTheRatioLaw)
{
    struct Case
    {
        float knee;
        float position;
        float overDb;
        float expected;
    };

    const auto s = Voice::LimiterRatioPot::slope (0.5f);
    const std::vector<Case> cases {
        { hardKnee, unitSlopePosition, 6.0f, 6.0f },
        { hardKnee, unitSlopePosition, 0.0f, 0.0f },
        { hardKnee, unitSlopePosition, -6.0f, 0.0f },
        { softKnee, unitSlopePosition, 6.0f, 11.78f },
        { softKnee, unitSlopePosition, 0.0f, 7.47f },
        { softKnee, unitSlopePosition, -20.0f, 0.2348f },
        { hardKnee, 0.5f, 12.0f, s * 12.0f },
        { softKnee, 0.5f, 12.0f, s * Voice::LimiterKnee::soft (12.0f) },
        { hardKnee, 1.0f, 6.0f, 12.0f },
        // No ratio: no main reduction whatever the level.
        { softKnee, 0.0f, 20.0f, 0.0f },
    };

    constexpr float threshold = -40.0f;

    for (const auto& c : cases)
    {
        auto limiter = makeLimiter (threshold, c.knee, c.position);
        EXPECT_NEAR (runNyquistSquare (limiter, threshold + c.overDb, 3.0), c.expected, 0.01f)
            << "knee " << c.knee << ", position " << c.position << ", " << c.overDb << " dB over";
        EXPECT_NEAR (limiter.overDb(), c.overDb, 1e-3f);
    }
}

struct HotSignal
{
    const char* name;
    std::function<float (int, int)> sample; // (index, channel)
};

std::vector<HotSignal> hotSignals()
{
    auto noise = std::make_shared<std::mt19937> (7);

    return {
        { "noise at +20 dBFS", [noise] (int, int) { return std::uniform_real_distribution<float> (-10.0f, 10.0f) (*noise); } },
        { "square at +20 dBFS", [] (int i, int) { return (i / 48) % 2 == 0 ? 10.0f : -10.0f; } },
        { "square at +6 dBFS, one channel", [] (int i, int c) { return c == 0 ? ((i / 24) % 2 == 0 ? 2.0f : -2.0f) : 0.0f; } },
        { "impulses at +20 dBFS", [] (int i, int) { return i % 4800 == 0 ? 10.0f : 0.0f; } },
        { "impulses just over the ceiling", [] (int i, int) { return i % 1000 == 0 ? 0.98f : 0.0f; } },
        { "bursts at fs/2, +20 dBFS", [] (int i, int) { return i % 2400 < 480 ? ((i & 1) != 0 ? -10.0f : 10.0f) : 0.0f; } },
        { "bursts at fs/2, -0.2 dBFS", [] (int i, int) { return i % 2400 < 100 ? ((i & 1) != 0 ? -0.977f : 0.977f) : 0.0f; } },
    };
}

TEST (Limiter, NoSampleLeavesAboveTheCeiling)
{
    struct Setting
    {
        float threshold;
        float knee;
        float position;
        float release;
    };

    const std::vector<Setting> settings { { -2.0f, hardKnee, 0.0f, 40.0f },
                                          { -2.0f, hardKnee, unitSlopePosition, 40.0f },
                                          { -20.0f, softKnee, unitSlopePosition, 90.0f },
                                          { -62.0f, softKnee, 1.0f, 800.0f },
                                          { -2.0f, softKnee, 0.3f, 800.0f } };

    for (const auto& setting : settings)
    {
        for (const auto& signal : hotSignals())
        {
            auto limiter = makeLimiter (setting.threshold, setting.knee, setting.position, setting.release);
            auto largest = 0.0f;

            for (int i = 0; i < (int) sampleRate; ++i)
            {
                auto left = signal.sample (i, 0);
                auto right = signal.sample (i, 1);
                limiter.process (left, right);
                largest = std::max ({ largest, std::abs (left), std::abs (right) });
            }

            EXPECT_LE (largest, Voice::Limiter::peakThreshold)
                << signal.name << " at threshold " << setting.threshold << ", position " << setting.position;
        }
    }
}

TEST (Limiter, PeakStageHoldsFor5msThenReleasesOver60ms)
{
    // No ratio, so the reduction returned is the peak stage's alone.
    auto limiter = makeLimiter (-2.0f, hardKnee, 0.0f);
    // Under the output clip's knee (+1 dBFS), so the peak arrives at the peak stage as it is.
    auto left = 1.1f;
    auto right = 0.0f;
    const auto held = limiter.process (left, right);

    ASSERT_GT (held, 0.0f);
    EXPECT_NEAR (held, 20.0f * std::log10 (1.1f) + 0.3f, 1e-4f);
    EXPECT_LE (std::abs (left), Voice::Limiter::peakThreshold);

    const auto holdSamples = (int) (0.005 * sampleRate);
    const auto release = std::exp (-1.0 / (0.06 * sampleRate));
    auto expected = (double) held;
    auto released = false;

    for (int i = 1; i < (int) sampleRate; ++i)
    {
        left = right = 0.0f;
        const auto g = limiter.process (left, right);

        if (i <= holdSamples)
        {
            ASSERT_EQ (g, held) << "sample " << i << " is still inside the hold";
            continue;
        }

        expected *= release;

        if (expected < 1e-4 * 0.999)
        {
            ASSERT_EQ (g, 0.0f) << "sample " << i;
            released = true;
        }
        else if (expected > 1e-4 * 1.001)
        {
            ASSERT_NEAR (g, expected, 1e-3 * expected) << "sample " << i;
        }
    }

    EXPECT_TRUE (released);
}

TEST (Limiter, SwitchingTheKneeWhileReducingGlides)
{
    constexpr float threshold = -40.0f;
    auto limiter = makeLimiter (threshold, hardKnee, unitSlopePosition);
    ASSERT_NEAR (runNyquistSquare (limiter, threshold + 6.0f, 3.0), 6.0f, 0.01f);

    limiter.setParameters (threshold, softKnee, unitSlopePosition, defaultReleaseMs);
    std::vector<float> reductions;
    runNyquistSquare (limiter, threshold + 6.0f, 0.3, &reductions);

    auto previous = 6.0f;

    for (const auto g : reductions)
    {
        // A jump would be 5.8 dB in one sample; the 20 ms glide moves well under 0.01 dB a sample.
        ASSERT_LT (std::abs (g - previous), 0.01f);
        previous = g;
    }

    // The knee switch glides with 20 ms and the reduction follows with 1.125 ms: two one-poles in a row.
    const auto t = 0.02;
    const auto tau1 = 0.02;
    const auto tau2 = 0.001125;
    const auto moved = 1.0 - (tau1 * std::exp (-t / tau1) - tau2 * std::exp (-t / tau2)) / (tau1 - tau2);
    EXPECT_NEAR (reductions[(size_t) (t * sampleRate)], 6.0 + (11.78 - 6.0) * moved, 0.02);
    EXPECT_NEAR (reductions.back(), 11.78f, 0.01f);
}

// processBlock in runs of every length around its internal stretch, with process() pairs between the runs
// and the settings moving now and then, against process() alone: outputs, largest reductions and levels
// bit for bit, through quiet, heavy clipping, the peak stage, silence, and NaN and infinity at the end.
TEST (Limiter, BlocksOfAnyLengthMatchPairs)
{
    std::mt19937 random (11);
    std::normal_distribution<float> noise (0.0f, 0.3f);
    std::vector<float> left, right;

    const auto add = [&] (int count, const std::function<float (int)>& level)
    {
        for (int i = 0; i < count; ++i)
        {
            left.push_back (level (i) * noise (random));
            right.push_back (level (i) * noise (random));
        }
    };

    add (12000, [] (int) { return 0.003f; });
    add (24000, [] (int i) { return std::pow (10.0f, (-40.0f + 60.0f * (float) i / 24000.0f) / 20.0f); });
    add (12000, [] (int) { return 0.0f; });
    add (12000, [] (int i) { return 3.0f * std::sin ((float) i * 0.01f); });
    add (24000, [] (int) { return 0.05f; });
    left.insert (left.end(), { std::numeric_limits<float>::quiet_NaN(), 1.0f, std::numeric_limits<float>::infinity(), 0.5f });
    right.insert (right.end(), { 0.5f, std::numeric_limits<float>::quiet_NaN(), -1.0f, -std::numeric_limits<float>::infinity() });
    add (300, [] (int) { return 0.5f; });

    struct Settings
    {
        float threshold, knee, ratioPosition, releaseMs;
    };
    const Settings settings[] { { -20.0f, softKnee, unitSlopePosition, 90.0f },
                                { -6.0f, hardKnee, 0.4f, 20.0f },
                                { -30.0f, softKnee, 0.9f, 300.0f },
                                { -12.0f, softKnee, unitSlopePosition, 90.0f } };
    const int runLengths[] { 1, 63, 64, 65, 127, 200, 7, 512, 3, 129, 1000 };

    auto pairs = makeLimiter (-20.0f, softKnee, unitSlopePosition);
    auto blocks = makeLimiter (-20.0f, softKnee, unitSlopePosition);
    const auto sameBits = [] (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; };
    auto pairLeft = left, pairRight = right;
    auto run = 0;

    for (size_t start = 0; start < left.size(); ++run)
    {
        if (run % 23 == 22)
        {
            const auto& s = settings[(size_t) (run / 23) % std::size (settings)];
            pairs.setParameters (s.threshold, s.knee, s.ratioPosition, s.releaseMs);
            blocks.setParameters (s.threshold, s.knee, s.ratioPosition, s.releaseMs);
        }

        const auto n = std::min ((size_t) runLengths[(size_t) run % std::size (runLengths)], left.size() - start);
        auto largest = 0.0f;

        for (size_t i = start; i < start + n; ++i)
            largest = std::max (largest, pairs.process (pairLeft[i], pairRight[i]));

        ASSERT_TRUE (sameBits (largest, blocks.processBlock (left.data() + start, right.data() + start, (int) n))) << start;
        ASSERT_TRUE (sameBits (pairs.overDb(), blocks.overDb())) << start;
        start += n;

        // A few pairs through process() on the block instance too, so what processBlock leaves behind is used.
        for (size_t i = start; i < std::min (start + 5, left.size()); ++i)
            ASSERT_TRUE (sameBits (pairs.process (pairLeft[i], pairRight[i]), blocks.process (left[i], right[i]))) << i;

        start = std::min (start + 5, left.size());
    }

    for (size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_TRUE (sameBits (pairLeft[i], left[i])) << i;
        ASSERT_TRUE (sameBits (pairRight[i], right[i])) << i;
    }
}

TEST (Limiter, ResetClearsTheLevelAboveThreshold)
{
    auto limiter = makeLimiter (-40.0f, hardKnee, unitSlopePosition);
    runNyquistSquare (limiter, -30.0f, 3.0);
    EXPECT_NEAR (limiter.overDb(), 10.0f, 0.01f);

    limiter.reset();
    EXPECT_EQ (limiter.overDb(), -100.0f);

    auto left = 0.0f;
    auto right = 0.0f;
    EXPECT_EQ (limiter.process (left, right), 0.0f);
}

TEST (Limiter, ProcessorPublishesTheLevelAboveThreshold)
{
    auto processor = makeProcessor (Builds::limiter, sampleRate, 480);
    const auto amplitude = nyquistAmplitudeFor (processor->parameterValue ("limiterThreshold") + 2.0f);
    Signal square (100 * 480);

    for (size_t i = 0; i < square.size(); ++i)
        square[i] = (i & 1) != 0 ? -amplitude : amplitude;

    run (*processor, both (square), 480);
    EXPECT_NEAR (processor->limiterOver.load(), 2.0f, 0.05f);
}
} // namespace
