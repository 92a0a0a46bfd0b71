#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace Voice
{
// Volts per dB of the side chains' level detectors.
constexpr double detectorVoltsPerDb = 0.0061;
// Offset of the detector's output: it crosses 0 V at -42.3 dB.
constexpr float detectorOffsetDb = 42.3f;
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

// The side chains' shared level detector: a 4.7 ms high-pass, then a mean-square envelope per channel,
// the louder channel leading.
struct MeanSquareDetector
{
    static float highPassFor (double sampleRate) noexcept
    {
        // 1 / RC with RC = 4.7 ms.
        return (float) (1.0 / (1.0 + 212.7659574468085 / sampleRate));
    }

    // Returns the level in dB of the louder channel's envelope.
    static float levelDb (float left, float right, float highPassCoefficient, const float (&coefficient)[2],
                          float (&envelope)[2], float (&highPassIn)[2], float (&highPassOut)[2]) noexcept
    {
        const float x[2] { left, right };

        for (int c = 0; c < 2; ++c)
        {
            const auto y = highPassCoefficient * (highPassOut[c] + x[c] - highPassIn[c]);
            highPassIn[c] = x[c];
            highPassOut[c] = y;
            const auto p = y * y;
            const auto k = envelope[c] < p ? coefficient[0] : coefficient[1];
            envelope[c] = k * (envelope[c] - p) + p;
        }

        const auto m = std::max ({ envelope[0], envelope[1], detectorFloor });
        return 10.0f * detectorLog10 (m);
    }
};
} // namespace Voice
