#pragma once

#include <algorithm>
#include <cmath>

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
        return 10.0f * std::log10 (m);
    }
};
} // namespace Voice
