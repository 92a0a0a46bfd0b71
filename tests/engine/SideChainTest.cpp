#include "AnalogReference.h"

#include "engine/dynamics/Compressor.h"
#include "engine/dynamics/Expander.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

// The calibration both side-chain models share, checked on each: the hardware slope the ratio is
// scaled by, the knee that lands on the threshold, the settled slope the ratio asks for, and a running
// stage against the untabulated circuit of AnalogReference (the same circuit solved with plain
// bisections on each network's own equations, calibrated from scratch).
namespace
{
constexpr double sampleRate = 48000.0;
constexpr double toneFrequency = 1000.0;

// Runs a steady 1 kHz sine whose detector level is levelDb through the stage; gives each sample's
// reduction to take.
template <typename Stage, typename Take>
void runSteadySine (Stage& stage, double levelDb, double seconds, Take&& take)
{
    const auto amplitude = AnalogReference::sineAmplitudeFor (levelDb, toneFrequency, sampleRate);
    const auto phaseStep = 2.0 * 3.141592653589793 * toneFrequency / sampleRate;
    const auto samples = (int) (seconds * sampleRate);

    for (int i = 0; i < samples; ++i)
    {
        auto left = (float) (amplitude * std::sin (phaseStep * i));
        auto right = left;
        take (i, samples, stage.process (left, right));
    }
}

// Where the two circuits differ: their figures, the settings they are checked at, and how a steady
// reduction is read.
template <typename Stage>
struct Circuit;

template <>
struct Circuit<Voice::Compressor>
{
    using ReferenceStage = AnalogReference::Compressor::Stage;
    static double referenceSlope() { return AnalogReference::Compressor::hardwareSlope(); }
    // The calibrated slope, to five places.
    static constexpr double hardwareSlope = 0.88377;

    // Ratios 1.1 to 20 in tenths, thresholds -60 to 0 in steps of 5 dB.
    static constexpr int ratioStart = 11, ratioEnd = 200, ratioDivisor = 10;
    static constexpr int thresholdStart = -60, thresholdStep = 5;

    // The slope from 10 to 20 dB over a -24 dB threshold.
    static constexpr float slopeThreshold = -24.0f;
    static constexpr float slopeFrom = -14.0f, slopeTo = -4.0f;
    static std::vector<std::pair<float, double>> slopes() { return { { 1.5f, 0.320 }, { 2.5f, 0.593 }, { 4.0f, 0.747 }, { 10.0f, 0.900 }, { 20.0f, 0.952 } }; }

    // At and above a -30 dB threshold; after 10 s the slow timing cell has settled to within about
    // 0.005 dB (the most at the threshold with steep ratios).
    static constexpr float steadyThreshold = -30.0f;
    static constexpr double steadyOffsets[] { 0.0, 10.0, 20.0 };
    static std::vector<float> steadyRatios() { return { 1.5f, 2.5f, 4.0f, 10.0f, 20.0f }; }
    static constexpr double steadySeconds = 10.0, steadyTolerance = 0.01;

    static void set (Voice::Compressor& stage, float threshold, float ratio)
    {
        stage.setParameters (threshold, ratio, Voice::detectorTimeMs, 100.0f, 0.0f);
    }

    // The reduction of the last sample.
    static float steadyReduction (Voice::Compressor& stage, double levelDb, double seconds)
    {
        auto last = 0.0f;
        runSteadySine (stage, levelDb, seconds, [&last] (int, int, float g) { last = g; });
        return last;
    }
};

template <>
struct Circuit<Voice::Expander>
{
    using ReferenceStage = AnalogReference::Expander::Stage;
    static double referenceSlope() { return AnalogReference::Expander::hardwareSlope(); }
    // The calibrated slope, to five places.
    static constexpr double hardwareSlope = 0.86294;

    // Ratios 1.01 to 20 in hundredths, thresholds -80 to 0 in steps of 10 dB.
    static constexpr int ratioStart = 101, ratioEnd = 2000, ratioDivisor = 100;
    static constexpr int thresholdStart = -80, thresholdStep = 10;

    // The slope from 10 to 20 dB under a -40 dB threshold.
    static constexpr float slopeThreshold = -40.0f;
    static constexpr float slopeFrom = -50.0f, slopeTo = -60.0f;
    static std::vector<std::pair<float, double>> slopes() { return { { defaultRatio(), 0.863 }, { 1.5f, 0.490 } }; }

    // At and below a -40 dB threshold; after 3 s the running stage agrees to a few tenths of a
    // thousandth of a dB, the hold capacitor riding the peaks of the 1 kHz ripple accounting for the rest.
    static constexpr float steadyThreshold = -40.0f;
    static constexpr double steadyOffsets[] { 0.0, -10.0, -20.0 };
    static std::vector<float> steadyRatios() { return { 1.5f, defaultRatio(), 3.0f }; }
    static constexpr double steadySeconds = 3.0, steadyTolerance = 0.005;

    static float defaultRatio() { return (float) (1.0 + Voice::Expander::hardwareSlope()); }

    static void set (Voice::Expander& stage, float threshold, float ratio)
    {
        stage.setParameters (threshold, ratio, Voice::detectorTimeMs, Voice::Expander::unitReleaseMs, 60.0f);
    }

    // The mean reduction over the last 100 ms.
    static float steadyReduction (Voice::Expander& stage, double levelDb, double seconds)
    {
        const auto tail = (int) (0.1 * sampleRate);
        auto sum = 0.0;
        runSteadySine (stage, levelDb, seconds, [&] (int i, int samples, float g) { sum += i >= samples - tail ? g : 0.0f; });
        return (float) (sum / tail);
    }
};

template <typename Stage>
Stage prepared (float threshold, float ratio)
{
    Stage stage;
    stage.prepare (sampleRate);
    Circuit<Stage>::set (stage, threshold, ratio);
    stage.reset();
    return stage;
}

template <typename Stage>
class SideChain : public ::testing::Test
{
};

using Stages = ::testing::Types<Voice::Compressor, Voice::Expander>;
TYPED_TEST_SUITE (SideChain, Stages);
} // namespace

TYPED_TEST (SideChain, HardwareSlopeCalibration)
{
    using C = Circuit<TypeParam>;
    EXPECT_NEAR (TypeParam::hardwareSlope(), C::hardwareSlope, 5e-6);
    // The same measurement on the untabulated circuit.
    EXPECT_NEAR (TypeParam::hardwareSlope(), C::referenceSlope(), 1e-4);
}

// The calibration must not depend on the threshold: the threshold voltage only shifts the circuit.
TYPED_TEST (SideChain, HalfDecibelPointLandsOnTheThreshold)
{
    using C = Circuit<TypeParam>;
    TypeParam stage;
    stage.prepare (sampleRate);

    for (int step = C::ratioStart; step <= C::ratioEnd; ++step)
    {
        const auto ratio = (float) step / (float) C::ratioDivisor;

        for (int threshold = C::thresholdStart; threshold <= 0; threshold += C::thresholdStep)
        {
            C::set (stage, (float) threshold, ratio);
            ASSERT_NEAR (stage.settledReductionDb ((float) threshold), 0.5, 1e-4) << "ratio " << ratio << ", threshold " << threshold;
        }
    }
}

TYPED_TEST (SideChain, SettledSlopeBeyondTheThresholdFollowsTheRatio)
{
    using C = Circuit<TypeParam>;

    for (const auto& [ratio, slope] : C::slopes())
    {
        auto stage = prepared<TypeParam> (C::slopeThreshold, ratio);
        const auto measured = (stage.settledReductionDb (C::slopeTo) - stage.settledReductionDb (C::slopeFrom)) / 10.0;
        EXPECT_NEAR (measured, slope, 6e-4) << "ratio " << ratio;
    }
}

TYPED_TEST (SideChain, SteadySineReductionMatchesTheSettledCircuit)
{
    using C = Circuit<TypeParam>;

    for (const auto ratio : C::steadyRatios())
    {
        const typename C::ReferenceStage reference (ratio, C::steadyThreshold);

        for (const auto offset : C::steadyOffsets)
        {
            auto stage = prepared<TypeParam> (C::steadyThreshold, ratio);
            const auto level = C::steadyThreshold + offset;
            EXPECT_NEAR (C::steadyReduction (stage, level, C::steadySeconds), reference.reductionAt (level), C::steadyTolerance)
                << "ratio " << ratio << ", " << offset << " dB from the threshold";
        }
    }
}
