#include "engine/InterSamplePeak.h"

#include <algorithm>
#include <cmath>

namespace Voice
{
namespace
{
// Four lanes, one per phase: tap k of four phases is one vector, so the phases' sums advance
// together while each lane still adds its terms from k = 0 upwards in single precision.
using Lanes = float __attribute__ ((vector_size (16)));

struct PhaseTable
{
    // Tap k of phases 0-3, then of phases 4-7.
    Lanes byTap[InterSamplePeak::taps][2];
    float byPhase[InterSamplePeak::phases][InterSamplePeak::taps];
    // No estimate exceeds the window's largest magnitude times this: the largest absolute tap sum
    // of any phase, widened for the float rounding of 48 products and sums.
    float gainBound;
};

PhaseTable makeTable()
{
    constexpr int length = InterSamplePeak::phases * InterSamplePeak::taps;
    constexpr double pi = 3.14159265358979323846;

    PhaseTable table {};

    for (int t = 0; t < length; ++t)
    {
        // Centred between taps 191 and 192, zeros every 8 taps: the input rate's Nyquist at 8x.
        const auto x = (t - 191.5) * 0.125;
        const auto sinc = std::abs (x) < 1.0e-9 ? 1.0 : std::sin (pi * x) / (pi * x);
        const auto a = 2.0 * pi * t / (length - 1);
        // Four-term Blackman-Harris window.
        const auto window = 0.35875 - 0.48829 * std::cos (a) + 0.14128 * std::cos (2.0 * a) - 0.01168 * std::cos (3.0 * a);
        table.byPhase[t % InterSamplePeak::phases][t / InterSamplePeak::phases] = (float) (sinc * window);
    }

    // Each phase on its own passes a constant with gain 1.
    for (auto& phase : table.byPhase)
    {
        auto sum = 0.0f;

        for (const auto tap : phase)
            sum += tap;

        for (auto& tap : phase)
            tap /= sum;
    }

    for (int k = 0; k < InterSamplePeak::taps; ++k)
        for (int i = 0; i < InterSamplePeak::phases; ++i)
            table.byTap[k][i / 4][i % 4] = table.byPhase[i][k];

    auto largestSum = 0.0;

    for (const auto& phase : table.byPhase)
    {
        auto sum = 0.0;

        for (const auto tap : phase)
            sum += std::abs ((double) tap);

        largestSum = std::max (largestSum, sum);
    }

    table.gainBound = (float) (largestSum * (1.0 + 1.0e-5));
    return table;
}

const PhaseTable& phaseTable()
{
    static const PhaseTable table = makeTable();
    return table;
}

float largestMagnitude (Lanes low, Lanes high) noexcept
{
    auto peak = 0.0f;

    for (const auto& lanes : { low, high })
    {
        for (int i = 0; i < 4; ++i)
        {
            const auto magnitude = std::abs (lanes[i]);

            if (magnitude > peak)
                peak = magnitude;
        }
    }

    return peak;
}
} // namespace

InterSamplePeak::InterSamplePeak()
{
    phaseTable();
}

void InterSamplePeak::clear() noexcept
{
    history.fill (0.0f);
    position = 0;
    recentPeak = 0.0f;
    recentPeakAge = 0;
}

float InterSamplePeak::coefficient (int phase, int tap) noexcept
{
    return phaseTable().byPhase[phase][tap];
}

void InterSamplePeak::store (float x) noexcept
{
    history[(size_t) position] = x;
    history[(size_t) (position + taps)] = x;
    position = position + 1 == taps ? 0 : position + 1;

    // The window's peak, kept as samples arrive; searched again only when the peak leaves it.
    const auto magnitude = std::abs (x);

    if (magnitude >= recentPeak)
    {
        recentPeak = magnitude;
        recentPeakAge = 0;
    }
    else if (++recentPeakAge >= taps)
    {
        recentPeak = windowPeak();
        recentPeakAge = 0;
    }
}

float InterSamplePeak::process (float x, bool compute) noexcept
{
    store (x);
    return compute ? estimate() : 0.0f;
}

float InterSamplePeak::processAbove (float x, float floor) noexcept
{
    store (x);
    return recentPeak * phaseTable().gainBound > floor ? estimate() : 0.0f;
}

float InterSamplePeak::windowPeak() const noexcept
{
    const auto* oldest = newestSample() - (taps - 1);
    auto peak = 0.0f;

    for (int k = 0; k < taps; ++k)
        peak = std::max (peak, std::abs (oldest[k]));

    return peak;
}

float InterSamplePeak::estimate() const noexcept
{
    const auto& table = phaseTable().byTap;
    // x[n - k] = newest[-k]: the 48 samples from x[n - 47] up to x[n] lie contiguous.
    const auto* newest = newestSample();
    Lanes low {}, high {};

    for (int k = 0; k < taps; ++k)
    {
        // Products and sums kept apart so no compiler fuses them into one rounding.
        const Lanes termLow = table[k][0] * newest[-k];
        const Lanes termHigh = table[k][1] * newest[-k];
        low += termLow;
        high += termHigh;
    }

    return largestMagnitude (low, high);
}
} // namespace Voice
