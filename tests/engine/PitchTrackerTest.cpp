/*
 * Checks the pitch tracker's sizing at each sample rate, its accuracy on harmonic tones, and that
 * it forms no estimate from samples flagged unvoiced. process takes one sample and a voiced flag,
 * hasPitch reports whether an estimate exists, and pitchHz returns it.
 */
#include "engine/input/PitchTracker.h"
#include "support/InputStages.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace InputStages;

TEST (PitchTracker, SizesFollowTheSampleRate)
{
    struct Case
    {
        double rate;
        int decimation;
        double decimatedRate;
        int window, maxLag, minLag, ring, hop;
    };

    // The table's numbers hang together: decimation brings each rate near 6 kHz (44100 / 7 =
    // 6300), the window is about 30 ms there (6300 × 0.03 = 189), the hop a third of it (63), and
    // the ring the window plus the longest lag plus one (189 + 90 + 1 = 280). The last row repeats
    // 48 kHz after 22.05 kHz, so re-preparing must restore every size.
    const Case cases[] {
        { 48000.0, 8, 6000.0, 180, 86, 15, 267, 60 },
        { 44100.0, 7, 6300.0, 189, 90, 15, 280, 63 },
        { 96000.0, 16, 6000.0, 180, 86, 15, 267, 60 },
        { 22050.0, 4, 5512.5, 165, 79, 13, 245, 55 },
        { 48000.0, 8, 6000.0, 180, 86, 15, 267, 60 },
    };

    // One tracker through every rate, with sound in between: the sizes change under it.
    Voice::PitchTracker tracker;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        tracker.prepare (c.rate);
        EXPECT_EQ (tracker.decimationFactor(), c.decimation);
        EXPECT_DOUBLE_EQ (tracker.decimatedSampleRate(), c.decimatedRate);
        EXPECT_EQ (tracker.windowLength(), c.window);
        EXPECT_EQ (tracker.longestLag(), c.maxLag);
        EXPECT_EQ (tracker.shortestLag(), c.minLag);
        EXPECT_EQ (tracker.ringLength(), c.ring);
        EXPECT_EQ (tracker.hopLength(), c.hop);
        // prepare drops the estimate the previous rate's sound produced.
        EXPECT_FALSE (tracker.hasPitch());

        for (const auto x : sine (150.0, 0.5f, samples (0.2, c.rate), c.rate))
            tracker.process (x, true);

        EXPECT_TRUE (tracker.hasPitch());
    }
}

TEST (PitchTracker, FollowsAHarmonicToneWithinAFewCents)
{
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const auto f0 : { 75.0, 110.0, 165.0, 240.0, 390.0 })
        {
            SCOPED_TRACE (std::to_string (rate) + " Hz, f0 " + std::to_string (f0));
            Voice::PitchTracker tracker;
            tracker.prepare (rate);

            for (const auto x : harmonicTone (f0, voiceEnvelope (0.0), 0.5f, samples (1.0, rate), rate))
                tracker.process (x, true);

            ASSERT_TRUE (tracker.hasPitch());
            // Error in cents is 1200 × log2 of the ratio; 5 cents is about 0.3% of f0.
            EXPECT_NEAR (1200.0 * std::log2 (tracker.pitchHz() / f0), 0.0, 5.0);
        }
    }
}

TEST (PitchTracker, TakesNoEstimateFromUnvoicedSamples)
{
    Voice::PitchTracker tracker;
    tracker.prepare (fs);

    // A full second of 150 Hz sine, far more than the 0.2 s that yields an estimate when voiced,
    // yields none with the flag false.
    for (const auto x : sine (150.0, 0.5f, samples (1.0), fs))
        tracker.process (x, false);

    EXPECT_FALSE (tracker.hasPitch());
}
