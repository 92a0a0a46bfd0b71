#include "support/InputStages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace InputStages;

TEST (RailClip, PassesEverythingUpToTheKneeAndBendsTheRestBelowTheCeiling)
{
    for (int i = -1000; i <= 1000; ++i)
    {
        const auto x = railKnee * (float) i / 1000.0f;
        ASSERT_EQ (Voice::railClip (x), x) << x;
    }

    auto previous = railKnee;

    for (auto x = railKnee * 1.0001f; x < 100.0f; x *= 1.01f)
    {
        const auto y = Voice::railClip (x);
        ASSERT_GE (y, previous) << x;
        ASSERT_LE (y, railCeiling) << x;
        ASSERT_EQ (Voice::railClip (-x), -y) << x;
        previous = y;
    }

    // Continuous with unity slope at the knee, and close to the ceiling well above it.
    EXPECT_NEAR (Voice::railClip (railKnee + 1.0e-3f), railKnee + 1.0e-3f, 1.0e-5f);
    EXPECT_GT (Voice::railClip (2.0f), 0.975f);

    for (const auto x : { 1.0e30f, std::numeric_limits<float>::infinity() })
    {
        EXPECT_EQ (Voice::railClip (x), railCeiling);
        EXPECT_EQ (Voice::railClip (-x), -railCeiling);
    }

    EXPECT_EQ (Voice::railClip (std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

TEST (ColourStage, CurvesHaveUnitySlopeAtZeroAndTheirShape)
{
    const auto bias = std::tanh (0.3);

    for (auto x = -20.0; x <= 20.0; x += 0.001)
    {
        const auto tube = (std::tanh (x + 0.3) - bias) / (1.0 - bias * bias);
        ASSERT_NEAR (Voice::ColourStage::tubeCurve ((float) x), tube, 3.0e-7) << x;
        ASSERT_NEAR (Voice::ColourStage::solidCurve ((float) x), x / std::cbrt (1.0 + std::abs (x * x * x)), 1.0e-6) << x;
    }

    for (auto* curve : { &Voice::ColourStage::tubeCurve, &Voice::ColourStage::solidCurve })
    {
        EXPECT_EQ (curve (0.0f), 0.0f);
        EXPECT_NEAR (curve (1.0e-3f) / 1.0e-3f, 1.0f, 1.0e-3f);
    }

    // The tube curve is lopsided, the solid-state one symmetric.
    EXPECT_NEAR (Voice::ColourStage::solidCurve (-2.0f), -Voice::ColourStage::solidCurve (2.0f), 1.0e-7f);
    EXPECT_GT (std::abs (Voice::ColourStage::tubeCurve (-2.0f) + Voice::ColourStage::tubeCurve (2.0f)), 0.3f);
    EXPECT_NEAR (Voice::ColourStage::solidCurve (1.0e6f), 1.0f, 1.0e-6f);
}

TEST (ColourStage, NoSampleLeavesAboveTheRailCeiling)
{
    const auto length = samples (0.5);
    const std::vector<std::pair<const char*, Signal>> signals {
        { "full-scale sine", sine (200.0, 1.0f, length, fs) },
        { "noise at +12 dBFS", noise (4.0f, length, 1) },
        { "loud high sine", sine (15000.0, 2.0f, length, fs) },
    };

    for (const auto colour : { 0, 1, 2 })
    {
        for (const auto drive : { 0.0f, 50.0f, 100.0f })
        {
            for (const auto& [name, signal] : signals)
            {
                SCOPED_TRACE (juce::String (name) + ", colour " + juce::String (colour) + ", drive " + juce::String (drive));
                auto stage = preparedColour (colour, drive);
                const auto out = runStage (stage, { signal, signal });
                EXPECT_LE (peakOf (out[0]), railCeiling);
                EXPECT_LE (peakOf (out[1]), railCeiling);
            }
        }
    }
}

// The four-lane curves against the one-value curves they stand in for: the tube curve's
// exponential and the bell depths are worked out in double precision, so they may differ by a
// rounding step, no more; the rail clip is the same to the bit.
TEST (ColourStage, FourLaneCurvesMatchTheOneValueCurves)
{
    const auto ulps = [] (float a, float b)
    {
        if (a == b || (std::isnan (a) && std::isnan (b)))
            return 0.0f;

        return std::abs (a - b) / std::max (std::numeric_limits<float>::min(), std::nextafter (std::abs (b), INFINITY) - std::abs (b));
    };
    std::vector<float> values;

    for (auto x = -40.0f; x <= 40.0f; x += 0.0007f)
        values.push_back (x);

    for (const auto x : { 0.0f, -0.0f, 1.0e-30f, -1.0e-30f, 1.0e6f, -1.0e6f, 1.0e30f, -1.0e30f, railKnee, -railKnee, INFINITY, -INFINITY })
        values.push_back (x);

    for (size_t i = 0; i + 4 <= values.size(); i += 4)
    {
        const auto x = Voice::FloatQuad::load (values.data() + i);
        float tube[4], solid[4], clipped[4];
        Voice::ColourStage::tubeCurves (x).store (tube);
        Voice::ColourStage::solidCurves (x).store (solid);
        Voice::ColourStage::railClips (x).store (clipped);

        for (size_t lane = 0; lane < 4; ++lane)
        {
            const auto v = values[i + lane];
            const auto expectedTube = Voice::ColourStage::tubeCurve (v);
            // Near its zero crossing the tube curve is a difference of nearly equal values.
            ASSERT_TRUE (tube[lane] == expectedTube || std::abs (tube[lane] - expectedTube) <= 1.2e-7f) << v;
            // The library's cbrtf is itself up to a step off; against the exact value on the same
            // float argument, ours is within a step.
            const auto cubed = 1.0f + std::abs (v * v * v);
            const auto exactSolid = (float) ((double) v / std::cbrt ((double) cubed));
            ASSERT_LE (ulps (solid[lane], exactSolid), 1.0f) << v;
            ASSERT_LE (ulps (solid[lane], Voice::ColourStage::solidCurve (v)), 2.0f) << v;
            ASSERT_EQ (clipped[lane], Voice::railClip (v)) << v;
        }
    }

    float nan[4];
    Voice::ColourStage::railClips (Voice::FloatQuad::all (std::numeric_limits<float>::quiet_NaN())).store (nan);
    EXPECT_EQ (nan[0], 0.0f);

    for (auto e = -1.0f; e <= 0.0f; e += 1.0e-5f)
    {
        float powers[4];
        Voice::powersOfTen (Voice::FloatQuad::all (e)).store (powers);
        ASSERT_LE (ulps (powers[0], std::pow (10.0f, e)), 1.0f) << e;
    }

    float one[4];
    Voice::powersOfTen (Voice::FloatQuad::all (0.0f)).store (one);
    EXPECT_EQ (one[0], 1.0f);
}

// The stage's own oversampler against the library's, with a curve between up and down: the
// same filters computed in the same order must give the same bits, in blocks of any size, with
// signal falling into the range where filter states are flushed to zero. (In mono the library
// runs its second stage's channel 1 on stale data; ours lets channel 1 follow channel 0, so mono
// is compared on its own.)
TEST (HalfBandOversampler, MatchesTheLibraryOversamplerBitForBit)
{
    const auto curve = [] (float x) { return std::tanh (3.0f * x) / 3.0f; };
    const struct
    {
        int size;
        float amplitude;
    } blocks[] { { 512, 0.9f }, { 1, 0.5f }, { 37, 0.7f }, { 300, 1.0e-3f }, { 512, 1.0e-9f },
                 { 64, 1.0e-9f }, { 200, 0.0f }, { 511, 2.0f }, { 128, 0.3f }, { 512, 0.3f } };

    for (const auto channels : { 2, 1 })
    {
        juce::dsp::Oversampling<float> library (2, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
        library.initProcessing (512);
        Voice::HalfBandOversampler own;
        EXPECT_EQ (own.prepare(), library.getLatencyInSamples());
        EXPECT_EQ (juce::roundToInt (library.getLatencyInSamples()), 4);
        juce::Random random (11);

        for (const auto& b : blocks)
        {
            SCOPED_TRACE (std::to_string (b.size) + " samples, " + std::to_string (channels) + " channels");
            juce::AudioBuffer<float> buffer (channels, b.size);

            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < b.size; ++i)
                    buffer.setSample (c, i, b.amplitude * (random.nextFloat() * 2.0f - 1.0f));

            juce::AudioBuffer<float> ownOut (channels, b.size);

            for (int i = 0; i < b.size; ++i)
            {
                const auto x0 = buffer.getSample (0, i);
                Voice::FloatQuad first, second;
                own.up (x0, channels > 1 ? buffer.getSample (1, i) : x0, first, second);
                float frames[8];
                first.store (frames);
                second.store (frames + 4);

                for (auto& x : frames)
                    x = curve (x);

                float y0, y1;
                own.down (Voice::FloatQuad::load (frames), Voice::FloatQuad::load (frames + 4), y0, y1);
                ownOut.setSample (0, i, y0);

                if (channels > 1)
                    ownOut.setSample (1, i, y1);
            }

            own.flushTinyStates();

            juce::dsp::AudioBlock<float> block (buffer);
            auto up = library.processSamplesUp (block);

            for (int c = 0; c < channels; ++c)
                for (int j = 0; j < (int) up.getNumSamples(); ++j)
                    up.setSample (c, j, curve (up.getSample (c, j)));

            library.processSamplesDown (block);

            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < b.size; ++i)
                    ASSERT_EQ (ownOut.getSample (c, i), buffer.getSample (c, i)) << "channel " << c << ", sample " << i;
        }
    }
}

TEST (ColourStage, QuietSignalKeepsItsLevelWhateverTheDrive)
{
    for (const auto colour : { 1, 2 })
    {
        for (const auto drive : { 0.0f, 50.0f, 100.0f })
        {
            for (const auto frequency : { 100.0, 1000.0, 8000.0 })
            {
                SCOPED_TRACE ("colour " + std::to_string (colour) + ", drive " + std::to_string (drive) + ", "
                              + std::to_string (frequency) + " Hz");
                auto stage = preparedColour (colour, drive);
                const auto in = sine (frequency, 0.01f, samples (0.5), fs);
                const auto out = runStage (stage, { in });
                const auto settled = (size_t) samples (0.2);
                EXPECT_NEAR (juce::Decibels::gainToDecibels (rms (out[0], settled) / rms (in, settled)), 0.0f, 0.1f);
            }
        }
    }
}

// At full drive a -6 dBFS 200 Hz sine: the symmetric curve makes odd harmonics only, the
// biased tube curve a clear second harmonic.
TEST (ColourStage, FullDriveShowsEachColoursHarmonics)
{
    const auto in = sine (200.0, 0.5f, 65536, fs);

    auto solid = preparedColour (2, 100.0f);
    const Spectrum solidSpectrum (runStage (solid, { in })[0]);
    const auto solidFundamental = solidSpectrum.levelDb (200.0);
    EXPECT_GT (solidSpectrum.levelDb (600.0) - solidFundamental, -20.0f);
    EXPECT_GT (solidSpectrum.levelDb (1000.0) - solidFundamental, -30.0f);

    for (const auto even : { 400.0, 800.0, 1200.0 })
        EXPECT_LT (solidSpectrum.levelDb (even) - solidFundamental, -100.0f) << even;

    auto tube = preparedColour (1, 100.0f);
    const Spectrum tubeSpectrum (runStage (tube, { in })[0]);
    const auto tubeFundamental = tubeSpectrum.levelDb (200.0);
    EXPECT_GT (tubeSpectrum.levelDb (400.0) - tubeFundamental, -30.0f);
    EXPECT_GT (tubeSpectrum.levelDb (800.0) - tubeFundamental, -40.0f);

    // The level the curves keep at low level does not hold here: full drive compresses.
    EXPECT_LT (tubeFundamental, Spectrum (in).levelDb (200.0));
}

// Clean to Tube mid-stream: the tube weight rises over 30 ms while the clean path falls, and
// the oversampler and the DC blocker start from silence, so there is no click, and once
// settled the output is what Tube gives from the start.
TEST (ColourStage, SwitchingCleanToTubeCrossfadesWithoutAClick)
{
    const auto in = sine (200.0, 0.25f, samples (1.0), fs);
    const auto switchAt = (size_t) samples (0.3);

    auto switched = preparedColour (0, 50.0f);
    const auto out = runStage (switched, { in }, { 480 }, std::function<void (Voice::ColourStage&, size_t)> (
        [switchAt] (Voice::ColourStage& stage, size_t done) { stage.setParameters (done >= switchAt ? 1 : 0, 50.0f); }))[0];

    auto tubeAll = preparedColour (1, 50.0f);
    const auto reference = runStage (tubeAll, { in }, { 480 })[0];

    const auto largestStep = [] (const Signal& s, size_t from, size_t to)
    {
        auto step = 0.0f;

        for (auto i = from + 1; i < to; ++i)
            step = std::max (step, std::abs (s[i] - s[i - 1]));

        return step;
    };

    const auto steadyStep = largestStep (reference, (size_t) samples (0.1), switchAt);
    EXPECT_LT (largestStep (out, switchAt - 100, switchAt + (size_t) samples (0.05)), 1.1f * steadyStep);

    for (auto i = switchAt + (size_t) samples (0.4); i < out.size(); ++i)
        ASSERT_NEAR (out[i], reference[i], 1.0e-4f) << i;
}
