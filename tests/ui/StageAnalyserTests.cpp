#include "stageview/StageAnalyser.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

// The stage view's spectrum analysis, driven with samples written straight into its ring.
namespace
{
constexpr double rate = 48000.0;

// The band that holds a frequency.
int bandOf (double frequency)
{
    return (int) std::floor (StageAnalyser::numBands * std::log (frequency / 20.0) / std::log (1000.0));
}

double bandCentre (int band)
{
    return 20.0 * std::pow (1000.0, (band + 0.5) / StageAnalyser::numBands);
}

// A full ring of a sine; the newest `silentTail` samples zero.
void fillWithSine (StageAnalyser& analyser, double frequency, float amplitude, int silentTail = 0)
{
    std::vector<float> samples ((size_t) StageAnalyser::ringSize);

    for (size_t n = 0; n < samples.size(); ++n)
        samples[n] = n + (size_t) silentTail < samples.size()
                         ? amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * (double) n / rate)
                         : 0.0f;

    analyser.append (samples.data(), (int) samples.size());
}

// Power of the bands within a dozen of the one holding the frequency: the whole of a sine's lobe.
double powerAround (const StageAnalyser& analyser, double frequency)
{
    const auto centre = bandOf (frequency);
    auto sum = 0.0;

    for (int i = juce::jmax (0, centre - 12); i <= juce::jmin (StageAnalyser::numBands - 1, centre + 12); ++i)
        sum += analyser.bands[i];

    return sum;
}

// A full ring of white-ish noise, which it returns.
std::vector<float> fillWithNoise (StageAnalyser& analyser, juce::int64 seed)
{
    juce::Random random (seed);
    std::vector<float> noise ((size_t) StageAnalyser::ringSize);

    for (auto& s : noise)
        s = random.nextFloat() - 0.5f;

    analyser.append (noise.data(), (int) noise.size());
    return noise;
}

double decibels (double power)
{
    return 10.0 * std::log10 (juce::jmax (power, 1.0e-30));
}
} // namespace

TEST (StageAnalyser, SlicesCoverAboutATenthAndFiftiethOfASecondAtEachRate)
{
    struct Case
    {
        double rate;
        int longSize, shortSize;
    };

    for (const auto& c : { Case { 8000.0, 2048, 512 }, Case { 44100.0, 8192, 2048 }, Case { 48000.0, 8192, 4096 },
                           Case { 96000.0, 16384, 8192 }, Case { 768000.0, 65536, 65536 } })
    {
        StageAnalyser analyser;
        analyser.makeRing();
        analyser.analyse (c.rate);
        EXPECT_EQ (analyser.longSlice.size, c.longSize) << c.rate;
        EXPECT_EQ (analyser.shortSlice.size, c.shortSize) << c.rate;
        EXPECT_EQ (analyser.longSlice.window.size(), (size_t) c.longSize);
        EXPECT_EQ (analyser.longSlice.work.size(), (size_t) (2 * c.longSize));
    }
}

TEST (StageAnalyser, NothingIsAnalysedBeforeSamplesOrWithoutARate)
{
    StageAnalyser analyser;
    analyser.analyse (rate);
    EXPECT_TRUE (analyser.ring.empty());
    EXPECT_EQ (analyser.longSlice.fft, nullptr);

    analyser.makeRing();

    for (const auto bad : { 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        analyser.analyse (bad);
        EXPECT_EQ (analyser.longSlice.fft, nullptr) << bad;
    }

    EXPECT_EQ (analyser.ring.size(), (size_t) StageAnalyser::ringSize);
}

TEST (StageAnalyser, ASineLandsInItsBandAtItsLevel)
{
    // A sine of amplitude A reads 3.75 A² in power wherever its bins fall, low bands (narrower than
    // two bins, filled by interpolation) included.
    for (const auto frequency : { 60.0, 150.0, 440.0, 1000.0, 1414.0, 3000.0, 9000.0, 16000.0 })
    {
        StageAnalyser analyser;
        fillWithSine (analyser, frequency, 0.5f);
        analyser.analyse (rate);

        const auto loudest = (int) (std::max_element (std::begin (analyser.bands), std::end (analyser.bands)) - std::begin (analyser.bands));
        EXPECT_NEAR (loudest, bandOf (frequency), 1) << frequency;
        EXPECT_NEAR (decibels (powerAround (analyser, frequency)), decibels (3.75 * 0.25), 1.0) << frequency;

        // Far from the sine the bands are empty.
        EXPECT_LT (decibels (analyser.bands[bandOf (frequency > 1000.0 ? frequency / 8.0 : frequency * 8.0)]), -60.0) << frequency;
    }
}

TEST (StageAnalyser, BandsNarrowerThanTwoBinsAreNeverEmpty)
{
    // White-ish noise: every band below 400 Hz at 48 kHz is narrower than two bins of the long slice.
    StageAnalyser analyser;
    fillWithNoise (analyser, 7);
    analyser.analyse (rate);

    for (int i = 0; i < StageAnalyser::numBands; ++i)
        EXPECT_GT (analyser.bands[i], 0.0f) << "band " << i;
}

TEST (StageAnalyser, LongAndShortSlicesCrossfadeBetweenOneAndTwoKilohertz)
{
    // With the newest short slice silent, only the long slice hears the sine, in the older half of
    // its window (half its power). Its share falls from all at 1 kHz to half at 1.41 kHz to none at 2.
    struct Case
    {
        double frequency, expectedDb;
    };

    for (const auto& c : { Case { 1000.0, -3.0 }, Case { 1414.2, -6.0 }, Case { 2000.0, -100.0 }, Case { 4000.0, -100.0 } })
    {
        const auto frequency = bandCentre (bandOf (c.frequency));

        StageAnalyser full, longOnly;
        fillWithSine (full, frequency, 0.5f);
        fillWithSine (longOnly, frequency, 0.5f, 4096);
        full.analyse (rate);
        longOnly.analyse (rate);

        // Where the long slice has no share its band is silent; bands beside it may still see the
        // cut-off sine's spread.
        if (c.expectedDb < -50.0)
        {
            const auto band = bandOf (frequency);
            EXPECT_LT (decibels (longOnly.bands[band]) - decibels (full.bands[band]), -60.0) << c.frequency;
        }
        else
        {
            const auto relative = decibels (powerAround (longOnly, frequency)) - decibels (powerAround (full, frequency));
            EXPECT_NEAR (relative, c.expectedDb, 1.0) << c.frequency;
        }
    }
}

TEST (StageAnalyser, ARateChangePreparesNewSlicesAndKeepsTheRing)
{
    StageAnalyser analyser;
    fillWithSine (analyser, 1000.0, 0.5f);
    std::vector<float> samples { 0.25f, -0.5f, 0.75f };
    analyser.append (samples.data(), (int) samples.size());
    const auto ring = analyser.ring;
    const auto writePos = analyser.writePos;

    analyser.analyse (48000.0);
    analyser.analyse (96000.0);

    EXPECT_EQ (analyser.ring, ring);
    EXPECT_EQ (analyser.writePos, writePos);
    EXPECT_EQ (analyser.longSlice.size, 16384);
    EXPECT_EQ (analyser.shortSlice.size, 8192);
    EXPECT_EQ (analyser.sampleRate, 96000.0);

    // The same sine, heard at twice the rate, is an octave higher.
    const auto loudest = (int) (std::max_element (std::begin (analyser.bands), std::end (analyser.bands)) - std::begin (analyser.bands));
    EXPECT_NEAR (loudest, bandOf (2000.0), 1);
}

TEST (StageAnalyser, AppendWrapsAndKeepsTheNewestSamples)
{
    StageAnalyser analyser;
    std::vector<float> ramp ((size_t) StageAnalyser::ringSize + 100);

    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = (float) i;

    analyser.append (ramp.data(), 10);
    analyser.append (ramp.data(), (int) ramp.size());

    // The ring holds the last ringSize values, oldest at the write position.
    EXPECT_EQ (analyser.writePos, (10 + StageAnalyser::ringSize) % StageAnalyser::ringSize);
    EXPECT_EQ (analyser.ring[(size_t) analyser.writePos], 100.0f);
    EXPECT_EQ (analyser.ring[(size_t) (analyser.writePos + StageAnalyser::ringSize - 1) % StageAnalyser::ringSize],
               (float) (ramp.size() - 1));
}

// The half-size transform gives the magnitudes JUCE's real transform of the whole slice gives.
TEST (StageAnalyser, SlicesTransformAsARealTransformOfTheirWholeLength)
{
    StageAnalyser analyser;
    const auto noise = fillWithNoise (analyser, 11);
    analyser.analyse (rate);

    for (const auto* slice : { &analyser.longSlice, &analyser.shortSlice })
    {
        const auto n = slice->size;
        std::vector<float> reference ((size_t) (2 * n), 0.0f);

        for (int j = 0; j < n; ++j)
            reference[(size_t) j] = noise[(size_t) (StageAnalyser::ringSize - n + j)] * slice->window[(size_t) j];

        juce::dsp::FFT (juce::roundToInt (std::log2 (n))).performRealOnlyForwardTransform (reference.data(), true);

        for (int k = 0; k <= n / 2; ++k)
        {
            const auto magnitude = std::hypot (reference[(size_t) (2 * k)], reference[(size_t) (2 * k + 1)]);
            ASSERT_NEAR (slice->work[(size_t) k], magnitude, 1.0e-3f * (1.0f + magnitude)) << n << ", bin " << k;
        }
    }
}

// The newest samples that are all zero are counted as they arrive; once they fill both slices the
// bands are empty, as a transform of them would leave them, and a single sample brings it back.
TEST (StageAnalyser, ARingGoneQuietHasEmptyBands)
{
    StageAnalyser analyser;
    fillWithSine (analyser, 440.0, 0.5f, 100);
    EXPECT_EQ (analyser.quietRun, 100);

    analyser.analyse (rate);
    EXPECT_GT (analyser.bands[bandOf (440.0)], 0.01f);

    const std::vector<float> zeros (8191, 0.0f);
    analyser.append (zeros.data(), (int) zeros.size());
    EXPECT_EQ (analyser.quietRun, 8291);
    analyser.analyse (rate);
    EXPECT_TRUE (std::all_of (std::begin (analyser.bands), std::end (analyser.bands), [] (float b) { return b == 0.0f; }));

    const float click[] { 0.0f, 0.25f, 0.0f, 0.0f };
    analyser.append (click, 4);
    EXPECT_EQ (analyser.quietRun, 2);
    analyser.analyse (rate);
    EXPECT_GT (*std::max_element (std::begin (analyser.bands), std::end (analyser.bands)), 0.0f);

    // A ring made empty is quiet all through.
    StageAnalyser fresh;
    fresh.makeRing();
    EXPECT_EQ (fresh.quietRun, StageAnalyser::ringSize);
}
