#pragma once

#include "kit/SpectrumAnalyser.h"

#include <algorithm>
#include <cmath>

// Reading an analyser's band levels at any frequency, for the spectrum pictures.
namespace spectrum
{
// The level at a frequency, interpolated between the two nearest band centres; below the first
// centre the first band's level, above the last the last band's.
inline float levelAt (const pelk::SpectrumAnalyser& analyser, double frequency) noexcept
{
    constexpr int bands = pelk::SpectrumAnalyser::numBands;
    const auto position = bands * std::log (frequency / 20.0) / std::log (1000.0) - 0.5;
    // NaN counts as the first band.
    const auto p = position > 0.0 ? std::min (position, (double) bands - 1.0) : 0.0;
    const auto i = std::min ((int) p, bands - 2);
    const auto fraction = (float) (p - i);
    return analyser.levels[i] + (analyser.levels[i + 1] - analyser.levels[i]) * fraction;
}

// A value limited to 0..1, NaN counting as 0, so a bad level never reaches a path.
inline float unitRange (float v) noexcept
{
    return v > 0.0f ? std::min (v, 1.0f) : 0.0f;
}
} // namespace spectrum
