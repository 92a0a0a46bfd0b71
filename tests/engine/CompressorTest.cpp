#include "AnalogReference.h"

#include "engine/dynamics/Compressor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double toneFrequency = 1000.0;
constexpr float defaultTimeMs = Voice::detectorTimeMs;

Voice::Compressor makeCompressor (float threshold, float ratio, float makeupDb = 0.0f)
{
    Voice::Compressor compressor;
    compressor.prepare (sampleRate);
    compressor.setParameters (threshold, ratio, defaultTimeMs, 100.0f, makeupDb);
    compressor.reset();
    return compressor;
}

// Runs a steady sine whose detector level is levelDb and returns the reduction after the given seconds.
float reductionAfter (Voice::Compressor& compressor, double levelDb, double seconds)
{
    const auto amplitude = AnalogReference::sineAmplitudeFor (levelDb, toneFrequency, sampleRate);
    const auto phaseStep = 2.0 * 3.141592653589793 * toneFrequency / sampleRate;
    const auto samples = (int) (seconds * sampleRate);
    auto g = 0.0f;

    for (int i = 0; i < samples; ++i)
    {
        auto left = (float) (amplitude * std::sin (phaseStep * i));
        auto right = left;
        g = compressor.process (left, right);
    }

    return g;
}

TEST (Compressor, SilenceAfterSwitchingOnGivesNoReduction)
{
    for (const auto threshold : { -60.0f, -20.0f, 0.0f })
    {
        for (const auto ratio : { 1.1f, 2.5f, 20.0f })
        {
            auto compressor = makeCompressor (threshold, ratio);

            for (int i = 0; i < (int) sampleRate; ++i)
            {
                auto left = 0.0f;
                auto right = 0.0f;
                ASSERT_EQ (compressor.process (left, right), 0.0f) << threshold << " dB, ratio " << ratio << ", sample " << i;
                ASSERT_EQ (left, 0.0f);
            }
        }
    }
}

// A stage switched on starts with its timing network where minutes of silence would have left it, so
// the first syllable is treated exactly as if the stage had been running all along.
TEST (Compressor, ResetStartsFromTheSettledSilentNetwork)
{
    auto fresh = makeCompressor (-30.0f, 4.0f);
    auto seasoned = makeCompressor (-30.0f, 4.0f);
    reductionAfter (seasoned, -200.0, 30.0);

    for (int block = 1; block <= 10; ++block)
    {
        const auto a = reductionAfter (fresh, -15.0, 0.05);
        const auto b = reductionAfter (seasoned, -15.0, 0.05);
        ASSERT_NEAR (a, b, 1e-3) << "after " << block * 50 << " ms";
    }
}

TEST (Compressor, MakeupStartsAtItsValueThenRampsLinearlyOver50ms)
{
    auto compressor = makeCompressor (0.0f, 2.5f, 6.0f);
    // A quiet, steady input: the detector sees nothing, so the gain is the make-up alone.
    constexpr float input = 1e-3f;
    const auto gainDb = [&compressor]
    {
        auto left = input;
        auto right = input;
        EXPECT_EQ (compressor.process (left, right), 0.0f);
        return 20.0 * std::log10 (left / input);
    };

    for (int i = 0; i < 100; ++i)
        ASSERT_NEAR (gainDb(), 6.0, 1e-5) << i;

    compressor.setParameters (0.0f, 2.5f, defaultTimeMs, 100.0f, 12.0f);
    const auto rampSamples = (int) std::floor (0.05 * sampleRate);

    for (int i = 1; i <= rampSamples + 100; ++i)
    {
        const auto expected = i < rampSamples ? 6.0 + 6.0 * i / rampSamples : 12.0;
        ASSERT_NEAR (gainDb(), expected, 1e-3) << "sample " << i;
    }
}
} // namespace
