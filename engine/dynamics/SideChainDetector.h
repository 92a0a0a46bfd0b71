#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace Voice
{
// Volts per dB of the side chains' level detectors.
constexpr double detectorVoltsPerDb = 0.0061;
// Offset of the detector's output: it crosses 0 V at -42.3 dB.
constexpr float detectorOffsetDb = 42.3f;
// The detectors' time constant, in ms: the compressor's detector release at a release scale of 1,
// and the default attack of both side chains.
constexpr float detectorTimeMs = 16.293333f;
// Smallest mean square the detectors report (the float nearest 1e-15).
constexpr float detectorFloor = 1.0000000036274937e-15f;

// Detector output voltage for a level in dB; the offset is added in single precision as the detector does.
inline double detectorVolts (float levelDb) noexcept
{
    return (double) (levelDb + detectorOffsetDb) * detectorVoltsPerDb;
}

// 10 log10 (x) in dB for a positive normal float, branch-free so that a loop over many of them vectorises:
// the octave from the exponent with the mantissa scaled into [sqrt(1/2), sqrt(2)), whose natural log is
// the series of atanh in double. Rounded once to float, the result is the correctly rounded one all but
// for a rare tie, so it differs from 10 * log10f by at most a unit or two in the last place.
inline float decibelsOfNormal (float x) noexcept
{
    // Subtracting sqrt(1/2)'s bits puts the octave in the top bits and keeps the mantissa's below.
    constexpr std::uint32_t rootHalfBits = 0x3f3504f3u;
    constexpr std::uint32_t exponentMask = 0xff800000u;
    constexpr double decibelsPerOctave = 3.0102999566398119521;
    constexpr double decibelsPerNeper = 4.3429448190325182765;

    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    const auto shifted = bits - rootHalfBits;
    const auto octave = (std::int32_t) shifted >> 23;
    const auto mantissaBits = bits - (shifted & exponentMask);
    float mantissa;
    std::memcpy (&mantissa, &mantissaBits, sizeof (mantissa));

    // mantissa - 1 is exact in float; ln (1 + f) = 2 atanh (f / (2 + f)), |s| <= 0.172: the next term
    // is under 3e-15 of the sum.
    const auto f = (double) (mantissa - 1.0f);
    const auto s = f / (2.0 + f);
    const auto s2 = s * s;
    const auto s4 = s2 * s2;
    const auto tail = ((1.0 / 3.0) + s2 * (1.0 / 5.0)) + s4 * ((1.0 / 7.0) + s2 * (1.0 / 9.0))
                      + (s4 * s4) * (((1.0 / 11.0) + s2 * (1.0 / 13.0)) + s4 * ((1.0 / 15.0) + s2 * (1.0 / 17.0)));
    const auto ln = 2.0 * s + 2.0 * s * (s2 * tail);
    return (float) ((double) octave * decibelsPerOctave + ln * decibelsPerNeper);
}

// 10^x for the gain cells' gains, within an ulp of powf (10, x) and exactly 1 at 0, without a library call
// or a table, so that a loop over many of them vectorises: 2^n from the exponent's bits times a series for
// the rest (|r| <= ln 2 / 2), worked out in double and rounded once.
inline float powerOfTen (float exponent) noexcept
{
    constexpr double octavesPerDecade = 3.32192809488736234787;
    constexpr double ln2 = 0.693147180559945309417;
    // Adding 1.5 * 2^52 rounds to a whole number of octaves, which then sits in the low bits.
    constexpr double rounder = 6755399441055744.0;
    constexpr std::uint64_t rounderBits = 0x4338000000000000ULL;
    constexpr std::uint64_t oneBits = 0x3ff0000000000000ULL;

    const auto t = (double) exponent * octavesPerDecade;
    const auto rounded = t + rounder;
    std::uint64_t bits;
    std::memcpy (&bits, &rounded, sizeof (bits));
    const auto r = (t - (rounded - rounder)) * ln2;
    const auto r2 = r * r;
    const auto r4 = r2 * r2;
    // exp (r) to the eleventh power of r: the next term is under 7e-15.
    const auto rest = ((1.0 + r) + r2 * ((1.0 / 2.0) + r * (1.0 / 6.0)))
                      + r4 * (((1.0 / 24.0) + r * (1.0 / 120.0)) + r2 * ((1.0 / 720.0) + r * (1.0 / 5040.0))
                              + r4 * (((1.0 / 40320.0) + r * (1.0 / 362880.0)) + r2 * ((1.0 / 3628800.0) + r * (1.0 / 39916800.0))));
    const auto scaleBits = oneBits + ((bits - rounderBits) << 52);
    double scale;
    std::memcpy (&scale, &scaleBits, sizeof (scale));
    return (float) (scale * rest);
}

// The side chains' shared level detector: a 4.7 ms high-pass, then a mean-square envelope per channel,
// the louder channel leading.
struct MeanSquareDetector
{
    static float highPassFor (double sampleRate) noexcept
    {
        // 1 / RC with RC = 4.7 ms.
        return (float) (1.0 / (1.0 + 212.7659574468085 / sampleRate));
    }

    // Returns the louder channel's envelope (mean square), floored.
    static float meanSquare (float left, float right, float highPassCoefficient, const float (&coefficient)[2],
                             float (&envelope)[2], float (&highPassIn)[2], float (&highPassOut)[2]) noexcept
    {
        const float x[2] { left, right };

        for (int c = 0; c < 2; ++c)
        {
            const auto y = highPassCoefficient * (highPassOut[c] + x[c] - highPassIn[c]);
            highPassIn[c] = x[c];
            highPassOut[c] = y;
            const auto p = y * y;
            // Attack while rising, release otherwise; picked by index, as a branch here is taken at random.
            const auto k = coefficient[(std::size_t) ! (envelope[c] < p)];
            envelope[c] = k * (envelope[c] - p) + p;
        }

        return std::max (std::max (envelope[0], envelope[1]), detectorFloor);
    }

    // Whether a mean square is a positive normal float, which decibelsOfNormal takes; NaN is not.
    static bool isNormal (float meanSquare) noexcept
    {
        return (meanSquare >= std::numeric_limits<float>::min()) & (meanSquare <= std::numeric_limits<float>::max());
    }

    // A mean square in dB. Zero, subnormals, infinity and NaN are left to the library.
    static float decibels (float meanSquare) noexcept
    {
        return isNormal (meanSquare) ? decibelsOfNormal (meanSquare) : 10.0f * std::log10 (meanSquare);
    }

    // decibels over a run of mean squares: all of them side by side, then the rare odd one again.
    static void decibels (const float* meanSquares, float* levels, int numSamples) noexcept
    {
        int odd = 0;

        for (int i = 0; i < numSamples; ++i)
        {
            odd |= isNormal (meanSquares[i]) ? 0 : 1;
            levels[i] = decibelsOfNormal (meanSquares[i]);
        }

        if (odd != 0)
            for (int i = 0; i < numSamples; ++i)
                levels[i] = decibels (meanSquares[i]);
    }

    // Returns the level in dB of the louder channel's envelope.
    static float levelDb (float left, float right, float highPassCoefficient, const float (&coefficient)[2],
                          float (&envelope)[2], float (&highPassIn)[2], float (&highPassOut)[2]) noexcept
    {
        return decibels (meanSquare (left, right, highPassCoefficient, coefficient, envelope, highPassIn, highPassOut));
    }

    // meanSquare over a run of sample pairs, into meanSquares, with the state held in locals meanwhile.
    static void meanSquares (const float* left, const float* right, int numSamples, float highPassCoefficient,
                             const float (&coefficient)[2], float (&envelope)[2], float (&highPassIn)[2],
                             float (&highPassOut)[2], float* meanSquares) noexcept
    {
        float e[2] { envelope[0], envelope[1] };
        float in[2] { highPassIn[0], highPassIn[1] };
        float out[2] { highPassOut[0], highPassOut[1] };

        for (int i = 0; i < numSamples; ++i)
            meanSquares[i] = meanSquare (left[i], right[i], highPassCoefficient, coefficient, e, in, out);

        std::copy (std::begin (e), std::end (e), std::begin (envelope));
        std::copy (std::begin (in), std::end (in), std::begin (highPassIn));
        std::copy (std::begin (out), std::end (out), std::begin (highPassOut));
    }
};

// The detector run a stretch of samples ahead of the rest of a side chain over a block, so that the
// levels in dB of a whole stretch are worked out side by side. levelAt is asked for the block's
// samples in order, from 0; the detector's state moves on as the samples are measured.
template <int stretch>
class DetectorAhead
{
public:
    static_assert ((stretch & (stretch - 1)) == 0);

    DetectorAhead (const float* leftSamples, const float* rightSamples, int count, float highPass, const float (&coefficient)[2],
                   float (&envelopeState)[2], float (&highPassInState)[2], float (&highPassOutState)[2]) noexcept
        : left (leftSamples), right (rightSamples), numSamples (count), highPassCoefficient (highPass), coefficients (coefficient),
          envelope (envelopeState), highPassIn (highPassInState), highPassOut (highPassOutState)
    {
        for (int t = 0; t < std::min (stretch, numSamples); ++t)
            meanSquares[t] = measure (t);
    }

    float levelAt (int t) noexcept
    {
        const auto i = t & (stretch - 1);

        if (i == 0)
            MeanSquareDetector::decibels (meanSquares, levels, std::min (stretch, numSamples - t));

        if (const auto ahead = t + stretch; ahead < numSamples)
            meanSquares[i] = measure (ahead);

        return levels[i];
    }

private:
    float measure (int t) noexcept
    {
        return MeanSquareDetector::meanSquare (left[t], right[t], highPassCoefficient, coefficients, envelope, highPassIn, highPassOut);
    }

    const float* left;
    const float* right;
    const int numSamples;
    const float highPassCoefficient;
    const float (&coefficients)[2];
    float (&envelope)[2];
    float (&highPassIn)[2];
    float (&highPassOut)[2];
    float meanSquares[stretch];
    float levels[stretch];
};
} // namespace Voice
