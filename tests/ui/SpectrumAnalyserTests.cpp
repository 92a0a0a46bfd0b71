/*
 * Checks the spectrum analyser against a double-precision reference that windows one buffer, takes
 * a direct DFT and folds its bins into logarithmic bands. It then tests the per-call smoothing,
 * the handling of silence and bad rates, and how samples slide into the input. Each test feeds
 * samples with push or pushSilence, then calls analyse with a sample rate, which updates levels;
 * settle repeats analyse until the smoothed levels reach the reference. The tests read and write
 * the analyser's input and levels arrays directly.
 */
#include "kit/SpectrumAnalyser.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace
{
using pelk::SpectrumAnalyser;

constexpr int size = SpectrumAnalyser::fftSize;
constexpr int bands = SpectrumAnalyser::numBands;
constexpr double twoPi = 6.283185307179586476925286766559;

using Levels = std::array<double, bands>;

// The band levels a plain windowed DFT gives, before any smoothing: the Hann window and the
// transform in double precision, straight from their definitions, then each band from its bins.
Levels referenceLevels (const float* input, double sampleRate)
{
    // Symmetric Hann window: dividing by size - 1 gives the first and the last sample zero weight.
    std::vector<double> windowed (size);

    for (int n = 0; n < size; ++n)
        windowed[(size_t) n] = input[n] * (0.5 - 0.5 * std::cos (twoPi * n / (size - 1)));

    // One table of cos and sin over a full turn; the twiddle for bin k and sample n is the entry
    // at (k*n) mod size, so the O(size²) loop makes no trig calls.
    std::vector<double> cosines (size), sines (size);

    for (int n = 0; n < size; ++n)
    {
        cosines[(size_t) n] = std::cos (twoPi * n / size);
        sines[(size_t) n] = std::sin (twoPi * n / size);
    }

    std::vector<double> magnitude (size / 2 + 1);

    for (int k = 0; k <= size / 2; ++k)
    {
        double re = 0.0, im = 0.0;

        for (int n = 0; n < size; ++n)
        {
            // With size 2048, k*n stays below 1024*2048, well inside int, before the modulo brings
            // it back into the table.
            const auto turn = (size_t) ((k * n) % size);
            re += windowed[(size_t) n] * cosines[turn];
            im -= windowed[(size_t) n] * sines[turn];
        }

        magnitude[(size_t) k] = std::hypot (re, im);
    }

    // At 48 kHz and 2048 points this is 23.4375 Hz.
    const auto binWidth = sampleRate / size;
    // Band edges grow geometrically, 64 bands per factor of 1000: band 0 starts at 20 Hz and band
    // 64's lower edge is 20 kHz.
    const auto edge = [] (float band) { return 20.0f * std::pow (1000.0f, band / 64.0f); };
    Levels levels {};

    for (int i = 0; i < bands; ++i)
    {
        const double lo = edge ((float) i), hi = edge ((float) i + 1.0f);
        // A band owns the bins k with lo <= k*binWidth < hi; kHi is capped at 1025, one past the
        // last magnitude when size is 2048.
        const auto kLo = (int) std::ceil (lo / binWidth);
        const auto kHi = std::min ((int) std::ceil (hi / binWidth), 1025);
        double e = 0.0;

        if (kLo < kHi)
        {
            for (int k = kLo; k < kHi; ++k)
                e += std::pow (magnitude[(size_t) k] / 512.0, 2.0);
        }
        else
        {
            // A band holding no bin reads the magnitude interpolated linearly at its geometric
            // centre and scales that power by its width in bins. At 48 kHz band 0 spans 20 to
            // about 22.28 Hz, so kLo and kHi are both 1; its centre of about 21.11 Hz gives c ≈
            // 0.90 and j = 0. The clamp to 1023 keeps j + 1 inside the magnitudes.
            const auto c = std::clamp ((double) edge ((float) i + 0.5f) / binWidth, 0.0, 1023.0);
            const auto j = (int) c;
            const auto m = ((1.0 - (c - j)) * magnitude[(size_t) j] + (c - j) * magnitude[(size_t) j + 1]) / 512.0;
            e = (hi - lo) * m * m / binWidth;
        }

        // The 1e-10 floor makes an empty band exactly -100 dB, the level the analyser starts at
        // and bottoms out at.
        levels[(size_t) i] = 10.0 * std::log10 (std::max (e / 1.5, 1.0e-10));
    }

    return levels;
}

// One fftSize buffer of amplitude * sin(2π f n / sampleRate), starting at phase zero.
std::vector<float> sine (double frequency, double sampleRate, double amplitude = 1.0)
{
    std::vector<float> samples (size);

    for (int n = 0; n < size; ++n)
        samples[(size_t) n] = (float) (amplitude * std::sin (twoPi * frequency * n / sampleRate));

    return samples;
}

std::vector<float> noise()
{
    // A fixed seed gives the same noise in every test and run; values lie in [-0.5, 0.5).
    juce::Random random (1770);
    std::vector<float> samples (size);

    for (auto& s : samples)
        s = random.nextFloat() - 0.5f;

    return samples;
}

// Long enough for the 60 % rise to settle on the level itself.
void settle (SpectrumAnalyser& analyser, double sampleRate)
{
    // Each call closes 60 % of the remaining gap, so after 80 calls only 0.4^80 of the step is
    // left, far below the 0.1 dB tolerances.
    for (int i = 0; i < 80; ++i)
        analyser.analyse (sampleRate);
}

int bandOf (double frequency)
{
    // Inverse of the edge formula: 1000 Hz gives 64 * log10(50) / 3 ≈ 36.2, so band 36.
    return (int) std::floor (64.0 * std::log10 (frequency / 20.0) / 3.0);
}

bool narrowerThanABin (int band, double sampleRate)
{
    const auto binWidth = sampleRate / size;
    const auto edge = [] (float b) { return 20.0f * std::pow (1000.0f, b / 64.0f); };
    // The same test the reference uses to pick interpolation: when the rounded-up bin indices of
    // both edges meet, no bin falls inside the band.
    return std::ceil (edge ((float) band) / binWidth) >= std::ceil (edge ((float) band + 1.0f) / binWidth);
}

struct Signal
{
    const char* name;
    double sampleRate;
    std::function<std::vector<float>()> make;
};

// Lets gtest print a parameter by its name in failure messages.
void PrintTo (const Signal& signal, std::ostream* out)
{
    *out << signal.name;
}

class AgainstPlainDft : public ::testing::TestWithParam<Signal>
{
};

// Every band of the settled analyser is the plain DFT's within 0.1 dB, the tone's skirts and the
// floor included.
TEST_P (AgainstPlainDft, EveryBandMatches)
{
    const auto& signal = GetParam();
    const auto samples = signal.make();

    SpectrumAnalyser analyser;
    analyser.push (samples.data(), size);
    settle (analyser, signal.sampleRate);

    const auto reference = referenceLevels (samples.data(), signal.sampleRate);

    for (int i = 0; i < bands; ++i)
        EXPECT_NEAR (analyser.levels[i], reference[(size_t) i], 0.1) << "band " << i;
}

// Rates from 16 kHz to 96 kHz change the bin width and so which bands interpolate; each test is
// named after its Signal.
INSTANTIATE_TEST_SUITE_P (
    SpectrumAnalyser, AgainstPlainDft,
    ::testing::Values (Signal { "FullScale1kHzAt48k", 48000.0, [] { return sine (1000.0, 48000.0); } },
                       Signal { "NoiseAt48k", 48000.0, [] { return noise(); } },
                       Signal { "Sine60HzAt48k", 48000.0, [] { return sine (60.0, 48000.0, 0.5); } },
                       Signal { "Sine1kHzAt44k1", 44100.0, [] { return sine (1000.0, 44100.0); } },
                       Signal { "Sine12kHzAt96k", 96000.0, [] { return sine (12000.0, 96000.0, 0.25); } },
                       Signal { "NoiseAt16k", 16000.0, [] { return noise(); } }),
    [] (const ::testing::TestParamInfo<Signal>& param) { return std::string (param.param.name); });

TEST (SpectrumAnalyser, FullScale1kHzSineFillsItsBandToTheReference)
{
    const auto samples = sine (1000.0, 48000.0);
    SpectrumAnalyser analyser;
    analyser.push (samples.data(), size);
    settle (analyser, 48000.0);

    const auto band = bandOf (1000.0);
    const auto reference = referenceLevels (samples.data(), 48000.0);

    EXPECT_NEAR (analyser.levels[band], reference[(size_t) band], 0.1);

    // The scaling makes a full-scale sine 0 dB in its band, the loudest band.
    EXPECT_EQ (std::max_element (std::begin (analyser.levels), std::end (analyser.levels)) - std::begin (analyser.levels), band);
    EXPECT_NEAR (analyser.levels[band], 0.0, 0.1);
}

// At 48 kHz a bin is 23.4375 Hz wide: the lowest bands hold no bin of their own and take the
// magnitude interpolated at their centre; the upper ones sum whole bins.
TEST (SpectrumAnalyser, BandsNarrowerThanABinAt48kReadTheirCentre)
{
    EXPECT_TRUE (narrowerThanABin (0, 48000.0));
    EXPECT_FALSE (narrowerThanABin (bands - 1, 48000.0));

    int band = 0;

    // Walks up to the first pair of neighbouring bands that both hold no bin, which the tone below
    // needs.
    while (band + 1 < bands && ! (narrowerThanABin (band, 48000.0) && narrowerThanABin (band + 1, 48000.0)))
        ++band;

    ASSERT_LT (band + 1, bands) << "no two neighbouring bands without a bin";

    // A tone on the edge between two such bands: each reads the spectrum at its own centre.
    const auto edge = 20.0 * std::pow (1000.0, (band + 1) / 64.0);
    // The two bands read the spectrum at different centres, so the last check requires their
    // levels to differ, showing each band interpolates at its own centre.
    const auto samples = sine (edge, 48000.0, 0.5);

    SpectrumAnalyser analyser;
    analyser.push (samples.data(), size);
    settle (analyser, 48000.0);
    const auto reference = referenceLevels (samples.data(), 48000.0);

    EXPECT_NEAR (analyser.levels[band], reference[(size_t) band], 0.1);
    EXPECT_NEAR (analyser.levels[band + 1], reference[(size_t) band + 1], 0.1);
    EXPECT_GT (std::abs (analyser.levels[band] - analyser.levels[band + 1]), 0.01);
}

TEST (SpectrumAnalyser, RisesSixtyPercentOfTheWayPerCall)
{
    const auto samples = sine (1000.0, 48000.0);
    const auto band = bandOf (1000.0);
    const auto target = referenceLevels (samples.data(), 48000.0)[(size_t) band];

    SpectrumAnalyser analyser;
    analyser.push (samples.data(), size);

    // Levels start at -100 dB, so after call c the expected level is target - (target + 100) *
    // 0.4^c.
    double expected = -100.0;

    for (int call = 1; call <= 3; ++call)
    {
        analyser.analyse (48000.0);
        expected += (target - expected) * 0.6;
        EXPECT_NEAR (analyser.levels[band], expected, 0.02) << "call " << call;
    }

    // 94 % of the step after three calls.
    EXPECT_NEAR ((analyser.levels[band] + 100.0) / (target + 100.0), 0.936, 0.001);
}

TEST (SpectrumAnalyser, FallsAtMostPointSevenDbPerCallAndStopsAtTheNewLevel)
{
    const auto loud = sine (1000.0, 48000.0);
    const auto quiet = sine (1000.0, 48000.0, 0.1);
    const auto band = bandOf (1000.0);

    SpectrumAnalyser analyser;
    analyser.push (loud.data(), size);
    settle (analyser, 48000.0);

    analyser.push (quiet.data(), size);
    const auto quietLevel = (float) referenceLevels (quiet.data(), 48000.0)[(size_t) band];
    // No analyse has run since the quiet push, so the level is still the settled loud one, 20 dB
    // above the quiet reference because a tenth of the amplitude is 20 * log10(10) dB lower.
    ASSERT_NEAR (analyser.levels[band] - quietLevel, 20.0f, 0.1f);

    // At 0.7 dB per call the 20 dB drop takes about 29 calls; the later calls check that the level
    // then holds at the quiet reference.
    for (int call = 1; call <= 40; ++call)
    {
        const auto before = analyser.levels[band];
        analyser.analyse (48000.0);
        const auto expected = std::max (before - 0.7f, quietLevel);
        EXPECT_NEAR (analyser.levels[band], expected, 0.02f) << "call " << call;
    }

    EXPECT_NEAR (analyser.levels[band], quietLevel, 0.1f);
}

TEST (SpectrumAnalyser, SilenceFallsPointSevenDbPerCallToMinusHundred)
{
    const auto samples = noise();
    SpectrumAnalyser analyser;
    analyser.push (samples.data(), size);
    settle (analyser, 48000.0);

    // A full buffer of zeros puts every band's target at the -100 dB floor, so each falls 0.7 dB
    // per call until clamped there; 200 calls allow 140 dB of fall.
    analyser.pushSilence (size);

    for (int call = 1; call <= 200; ++call)
    {
        float before[bands];
        std::copy (std::begin (analyser.levels), std::end (analyser.levels), before);
        analyser.analyse (48000.0);

        for (int i = 0; i < bands; ++i)
            ASSERT_FLOAT_EQ (analyser.levels[i], std::max (before[i] - 0.7f, -100.0f)) << "band " << i << ", call " << call;
    }

    for (float level : analyser.levels)
        EXPECT_EQ (level, -100.0f);
}

TEST (SpectrumAnalyser, StartsAtMinusHundredAndSilenceKeepsItThere)
{
    SpectrumAnalyser analyser;

    for (float level : analyser.levels)
        EXPECT_EQ (level, -100.0f);

    analyser.analyse (48000.0);

    for (float level : analyser.levels)
        EXPECT_EQ (level, -100.0f);
}

TEST (SpectrumAnalyser, ASampleRateNotAboveZeroChangesNothing)
{
    const auto samples = noise();
    SpectrumAnalyser analyser;
    analyser.push (samples.data(), size);
    analyser.analyse (48000.0);

    const auto louder = sine (1000.0, 48000.0);
    analyser.push (louder.data(), size);

    // Zero, negative and NaN rates: analyse must leave both the levels and the freshly pushed sine
    // in input untouched, so a later valid call still sees the sine.
    for (const auto rate : { 0.0, -1.0, -48000.0, std::nan ("") })
    {
        float before[bands];
        std::copy (std::begin (analyser.levels), std::end (analyser.levels), before);

        analyser.analyse (rate);

        EXPECT_TRUE (std::equal (std::begin (before), std::end (before), std::begin (analyser.levels))) << "rate " << rate;
        EXPECT_TRUE (std::equal (louder.begin(), louder.end(), std::begin (analyser.input))) << "rate " << rate;
    }
}

// The input before a push: -1, -2, ... -2048, oldest first.
void fillWithOldSamples (SpectrumAnalyser& analyser)
{
    for (int i = 0; i < size; ++i)
        analyser.input[i] = -(float) (i + 1);
}

TEST (SpectrumAnalyser, PushSlidesNewSamplesInAtTheEnd)
{
    // Counts below, at and above size cover a partial slide, an exact refill and a block whose
    // oldest samples are dropped.
    for (const int n : { 1, 100, 1584, 2047, 2048, 2049, 3000, 4096 })
    {
        SpectrumAnalyser analyser;
        fillWithOldSamples (analyser);

        std::vector<float> block ((size_t) n);

        for (int i = 0; i < n; ++i)
            block[(size_t) i] = (float) (i + 1);

        analyser.push (block.data(), n);

        for (int i = 0; i < size; ++i)
        {
            // A block of 2048 or more keeps only its last 2048 samples.
            const auto expected = i < size - n ? -(float) (i + n + 1) : (float) (n - size + i + 1);
            // Old samples shift left by n: with n = 100 place 0 holds -101, place 1947 holds -2048
            // and places 1948 to 2047 hold 1 to 100; with n = 3000 place 0 holds 953.
            ASSERT_EQ (analyser.input[i], expected) << n << " new samples, place " << i;
        }
    }
}

TEST (SpectrumAnalyser, PushSilenceSlidesZerosIn)
{
    // 33 ms at 48 kHz, the most one tick's worth (2048 and more silence everything).
    for (const int n : { 1584, 2048, 6336 })
    {
        SpectrumAnalyser analyser;
        fillWithOldSamples (analyser);
        // Zeros enter exactly as pushed samples do, the old ones moving left by n.
        analyser.pushSilence (n);

        for (int i = 0; i < size; ++i)
            ASSERT_EQ (analyser.input[i], i < size - n ? -(float) (i + n + 1) : 0.0f) << n << " zeros, place " << i;
    }
}
} // namespace
