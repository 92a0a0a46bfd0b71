#include "engine/input/PitchTracker.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace Voice
{
namespace
{
// The decimated rate the search runs at, Hz.
constexpr double analysisRate = 6000.0;
constexpr double lowPassFrequency = 900.0;
constexpr float lowPassDamping = 1.0f / 0.7071f;
// Lowest and highest pitch searched, Hz.
constexpr double lowestPitch = 70.0;
constexpr double highestPitch = 400.0;
constexpr double windowSeconds = 0.03;
constexpr double hopSeconds = 0.01;
// YIN's absolute threshold on the normalised difference.
constexpr float threshold = 0.2f;
// Octaves: a jump larger than this is followed slowly, as it is most likely an octave error.
constexpr float jumpOctaves = 0.5f;
constexpr float jumpSmoothing = 0.01f;
constexpr float followSmoothing = 0.04f;
// Lags whose difference sums run side by side, one per lane.
constexpr int lagGroup = 16;
} // namespace

void PitchTracker::prepare (double newSampleRate)
{
    // A rate that is no rate at all gives an idle tracker rather than undefined sizes.
    sampleRate = std::isfinite (newSampleRate) && newSampleRate > 0.0 ? newSampleRate : 0.0;

    for (auto& cell : pitchLowPass)
    {
        cell.setCoefficients (lowPassFrequency, sampleRate, lowPassDamping);
        cell.clear();
    }

    decimation = juce::jmax (1, (int) std::round (sampleRate / analysisRate));
    decimatedRate = sampleRate / decimation;
    window = (int) (windowSeconds * decimatedRate);
    maxLag = (int) std::ceil (decimatedRate / lowestPitch);
    minLag = (int) std::floor (decimatedRate / highestPitch);
    hop = (int) (hopSeconds * decimatedRate);

    const auto ringSize = (size_t) (window + maxLag + 1);
    ring.assign (ringSize, 0.0f);
    history.assign (ringSize + lagGroup, 0.0f);
    differences.assign ((size_t) (maxLag + lagGroup), 0.0f);
    yin.assign ((size_t) maxLag + 1, 0.0f);

    decimationCounter = 0;
    writeIndex = 0;
    filled = 0;
    hopCounter = 0;
    pitchLog2 = 0.0f;
    pitchValid = false;
}

void PitchTracker::reset() noexcept
{
    for (auto& cell : pitchLowPass)
        cell.clear();

    std::fill (ring.begin(), ring.end(), 0.0f);
    decimationCounter = 0;
    filled = 0;
}

float PitchTracker::pitchHz() const noexcept
{
    return std::exp2 (pitchLog2);
}

bool PitchTracker::isFinite() const noexcept
{
    return std::isfinite (pitchLowPass[0].ic1eq + pitchLowPass[0].ic2eq + pitchLowPass[1].ic1eq + pitchLowPass[1].ic2eq);
}

void PitchTracker::estimate() noexcept
{
    const auto size = ring.size();
    const auto oldest = (size_t) writeIndex;
    std::copy (ring.begin() + (std::ptrdiff_t) oldest, ring.end(), history.begin());
    std::copy (ring.begin(), ring.begin() + (std::ptrdiff_t) oldest, history.begin() + (std::ptrdiff_t) (size - oldest));

    const auto* h = history.data();

    // Each lane sums its own lag's squared differences in order, as a plain loop would; sixteen
    // lags at a time keep the additions from waiting on each other.
    for (int lag = 1; lag <= maxLag; lag += lagGroup)
    {
        FloatQuad sums[lagGroup / 4] {};

        for (auto& sum : sums)
            sum = FloatQuad::all (0.0f);

        for (int j = 0; j < window; ++j)
        {
            const auto x = FloatQuad::all (h[j]);

            for (int q = 0; q < lagGroup / 4; ++q)
            {
                const auto delta = x - FloatQuad::load (h + j + lag + 4 * q);
                sums[q] = sums[q] + delta * delta;
            }
        }

        for (int q = 0; q < lagGroup / 4; ++q)
            sums[q].store (differences.data() + lag - 1 + 4 * q);
    }

    auto runningSum = 0.0f;

    for (int lag = 1; lag <= maxLag; ++lag)
    {
        const auto difference = differences[(size_t) lag - 1];
        runningSum += difference;
        yin[(size_t) lag] = window > 0 && runningSum > 0.0f ? (float) lag * difference / runningSum : 1.0f;
    }

    if (minLag > maxLag)
        return;

    // A lag of zero would be an infinite pitch; only absurdly low rates get there.
    auto lag = juce::jmax (1, minLag);

    while (lag <= maxLag && ! (yin[(size_t) lag] < threshold))
        ++lag;

    if (lag > maxLag)
        return;

    while (lag < maxLag && yin[(size_t) lag + 1] < yin[(size_t) lag])
        ++lag;

    auto refined = (float) lag;

    if (lag >= 2 && lag < maxLag)
    {
        const auto a = yin[(size_t) lag - 1];
        const auto b = yin[(size_t) lag];
        const auto c = yin[(size_t) lag + 1];
        const auto den = a - 2.0f * b + c;

        if (den > 0.0f)
            refined = (float) lag + 0.5f * (a - c) / den;
    }

    const auto octaves = std::log2 ((float) (decimatedRate / refined));

    if (pitchValid)
    {
        const auto delta = octaves - pitchLog2;
        pitchLog2 += delta * (std::abs (delta) > jumpOctaves ? jumpSmoothing : followSmoothing);
    }
    else
    {
        pitchLog2 = octaves;
        pitchValid = true;
    }
}
} // namespace Voice
