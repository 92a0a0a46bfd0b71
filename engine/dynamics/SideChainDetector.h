#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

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

// log10f worked out as the maths library does it (the octave from the exponent, the mantissa's log by
// logf, both scaled in two parts), so the result is the same bit for bit without the library's wrappers.
inline float detectorLog10 (float x) noexcept
{
    constexpr float log10Of2High = 3.0102920532e-01f;
    constexpr float log10Of2Low = 7.9034151668e-07f;
    constexpr float log10OfE = 4.3429449201e-01f;

    std::int32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));

    if (! (bits >= 0x00800000 && bits < 0x7f800000))
        return std::log10 (x);

    const auto octave = (bits >> 23) - 127;
    const auto below = (std::int32_t) (((std::uint32_t) octave & 0x80000000u) >> 31);
    bits = (bits & 0x007fffff) | ((0x7f - below) << 23);
    float mantissa;
    std::memcpy (&mantissa, &bits, sizeof (mantissa));
    const auto y = (float) (octave + below);
    const auto z = y * log10Of2Low + log10OfE * std::log (mantissa);
    return z + y * log10Of2High;
}

// 10^x for the gain cells' gains, within an ulp of powf (10, x) and exactly 1 at 0, without a library call:
// 2^(n / 64) from a table of 64 steps and its exponent, times a short series for the rest (|r| <= ln 2 / 128).
class PowerOfTen
{
public:
    PowerOfTen()
    {
        for (std::size_t j = 0; j < steps.size(); ++j)
        {
            const auto step = std::exp2 ((double) j / (double) steps.size());
            std::memcpy (&steps[j], &step, sizeof (step));
        }
    }

    float operator() (float exponent) const noexcept
    {
        constexpr double stepsPerDecade = 64.0 * 3.32192809488736234787;
        constexpr double nepersPerStep = 0.693147180559945309417 / 64.0;
        // Adding 1.5 * 2^52 rounds to a whole number of steps, which then sits in the low bits.
        constexpr double rounder = 6755399441055744.0;
        constexpr std::uint64_t rounderBits = 0x4338000000000000ULL;

        const auto t = (double) exponent * stepsPerDecade;
        const auto rounded = t + rounder;
        std::uint64_t bits;
        std::memcpy (&bits, &rounded, sizeof (bits));
        const auto n = (std::int64_t) (bits - rounderBits);
        const auto r = (t - (rounded - rounder)) * nepersPerStep;
        const auto r2 = r * r;
        // exp (r) to the fifth power of r: the next term is under 4e-17.
        const auto rest = 1.0 + r + r2 * ((1.0 / 2.0 + r * (1.0 / 6.0)) + r2 * (1.0 / 24.0 + r * (1.0 / 120.0)));
        const auto scaleBits = steps[(std::size_t) (n & 63)] + ((std::uint64_t) (n >> 6) << 52);
        double scale;
        std::memcpy (&scale, &scaleBits, sizeof (scale));
        return (float) (scale * rest);
    }

private:
    std::array<std::uint64_t, 64> steps {};
};

// The shared instance, built on first use.
inline const PowerOfTen& powerOfTen()
{
    static const PowerOfTen p;
    return p;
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

    // A mean square in dB.
    static float decibels (float meanSquare) noexcept
    {
        return 10.0f * detectorLog10 (meanSquare);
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
} // namespace Voice
