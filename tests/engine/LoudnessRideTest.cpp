#include "engine/loudness/LoudnessCheck.h"
#include "engine/loudness/LoudnessRide.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

namespace
{
constexpr float target = -16.0f;

struct RideCase
{
    const char* name;
    float offset;
    float primedLufs;
    float momentary;
    double preToPostDb;
    float expectedStep;
    bool expectedVoiced;
};

// Speech tracked at primedLufs (at the output, with the offset applied), and the ceiling taking
// preToPostDb away, without moving the offset.
Voice::LoudnessRide primedRide (float offset, float primedLufs, double preToPostDb)
{
    Voice::LoudnessRide ride;
    const auto post = 1.0e-3;
    ride.runBlock (primedLufs, offset, primedLufs, post * std::pow (10.0, preToPostDb / 10.0), post);
    ride.offsetDb = offset;
    return ride;
}

class LoudnessRideBlock : public testing::TestWithParam<RideCase> {};
} // namespace

TEST_P (LoudnessRideBlock, MovesTheOffsetByTheExpectedStep)
{
    const auto& c = GetParam();
    auto ride = primedRide (c.offset, c.primedLufs, c.preToPostDb);
    const auto post = 1.0e-3;
    ride.runBlock (c.momentary, c.offset, target, post * std::pow (10.0, c.preToPostDb / 10.0), post);

    EXPECT_NEAR (ride.offsetDb - c.offset, c.expectedStep, 1.0e-5f);
    EXPECT_EQ (ride.voiced, c.expectedVoiced);
}

INSTANTIATE_TEST_SUITE_P (
    Blocks, LoudnessRideBlock,
    testing::Values (RideCase { "OnTarget", 0.0f, -16.0f, -16.0f, 0.0, 0.0f, true },
                     // A fortieth of the error per block.
                     RideCase { "FourBelow", 0.0f, -20.0f, -20.0f, 0.0, 0.1f, true },
                     // The error counts at most 12 dB: 0.3 dB per block either way.
                     RideCase { "FarBelow", 0.0f, -40.0f, -40.0f, 0.0, 0.3f, true },
                     RideCase { "FarAbove", 0.0f, 0.0f, 0.0f, 0.0, -0.3f, true },
                     // More than 10 dB under the tracked speech: a pause, nothing moves.
                     RideCase { "Pause", 0.0f, -20.0f, -31.0f, 0.0, 0.0f, false },
                     RideCase { "NoValue", 0.0f, -20.0f, -100.0f, 0.0, 0.0f, false },
                     // Below -65 LUFS before the stage's gain: no speech at all.
                     RideCase { "BelowSpeech", 10.0f, -54.0f, -56.0f, 0.0, 0.0f, false },
                     RideCase { "AtTheLimit", 18.0f, -30.0f, -30.0f, 0.0, 0.0f, true },
                     // Below the target, but the ceiling takes 10 dB away: pulled back.
                     RideCase { "PulledBackByTheCeiling", 6.0f, -24.0f, -24.0f, 10.0, -0.075f, true }),
    [] (const testing::TestParamInfo<RideCase>& caseInfo) { return std::string (caseInfo.param.name); });

TEST (LoudnessRide, ReportsTheCeilingWhenTheTargetIsOutOfReach)
{
    for (const auto& [offset, preToPostDb, expected] : { std::tuple { 6.0f, 3.0, true }, std::tuple { 6.0f, 1.0, false },
                                                          std::tuple { 18.0f, 0.0, true }, std::tuple { 17.0f, 0.0, false } })
    {
        auto ride = primedRide (offset, -24.0f, preToPostDb);
        ride.runBlock (-24.0f, offset, target, 1.0e-3 * std::pow (10.0, preToPostDb / 10.0), 1.0e-3);
        EXPECT_EQ (ride.atCeiling, expected) << offset << " dB offset, ceiling takes " << preToPostDb << " dB";
    }
}

namespace
{
// Five 100 ms blocks of 4800 samples at a constant level, optionally with a silent gap in each.
void feedBlocks (Voice::LoudnessCheck& check, int blocks, float level, bool gaps)
{
    for (int b = 0; b < blocks; ++b)
        for (int i = 0; i < 4800; ++i)
        {
            const auto x = gaps && i < 200 ? 0.0f : level;
            check.process (x, x, true);
        }
}

float db (double meanSquare)
{
    return (float) (10.0 * std::log10 (meanSquare));
}
} // namespace

TEST (LoudnessCheck, NoiseFloorPrefersWindowsWithoutDigitalSilence)
{
    Voice::LoudnessCheck check;
    check.prepare (4800);

    feedBlocks (check, 4, 0.1f, false);
    EXPECT_EQ (check.noiseDb(), -100.0f) << "fewer than five blocks seen";

    feedBlocks (check, 6, 0.1f, false);
    feedBlocks (check, 10, 0.003f, false);
    // Quieter, but every block holds a gap.
    feedBlocks (check, 10, 0.001f, true);

    EXPECT_NEAR (check.noiseDb(), db (0.003 * 0.003), 0.01f);
    EXPECT_NEAR (check.seconds(), 3.0f, 1.0e-5f);
}

TEST (LoudnessCheck, GappedWindowsCountWhenNothingElseExists)
{
    Voice::LoudnessCheck check;
    check.prepare (4800);
    feedBlocks (check, 10, 0.001f, true);

    // Gapped blocks are silent blocks: with every block gapped no window has two non-silent ones.
    EXPECT_EQ (check.noiseDb(), -100.0f);

    // Gaps in every other block: windows of two or three non-silent blocks.
    for (int b = 0; b < 10; ++b)
        feedBlocks (check, 1, 0.002f, b % 2 == 0);

    EXPECT_NEAR (check.noiseDb(), db (0.002 * 0.002), 0.01f);
}

TEST (LoudnessCheck, RmsIsTheMeanOverTheCheckOfBothChannels)
{
    Voice::LoudnessCheck check;
    check.prepare (4410);

    for (int i = 0; i < 44100; ++i)
        check.process (0.5f, 0.0f, true);

    EXPECT_NEAR (check.rmsDb(), db (0.125), 1.0e-4f);
    EXPECT_NEAR (check.seconds(), 1.0f, 1.0e-6f);

    check.restart();
    EXPECT_EQ (check.rmsDb(), -100.0f);
}
