#include "engine/loudness/InterSamplePeak.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Voice
{
namespace
{
// Four lanes, one per phase: tap k of four phases is one vector, so the phases' sums advance
// together while each lane still adds its terms from k = 0 upwards in single precision.
using Lanes = float __attribute__ ((vector_size (16)));

using LaneBits = int __attribute__ ((vector_size (16)));

// The taps either side of the filter's centre that the second bound works out exactly.
constexpr int centreFirst = 22;
constexpr int centreEnd = InterSamplePeak::taps - centreFirst;

struct PhaseTable
{
    // Tap k of phases 0-3, then of phases 4-7.
    Lanes byTap[InterSamplePeak::taps][2];
    float byPhase[InterSamplePeak::phases][InterSamplePeak::taps];
    // No estimate exceeds the window's largest magnitude times this: the largest absolute tap sum
    // of any phase, widened for the float rounding of 48 products and sums.
    float gainBound;
    // Each phase's absolute tap sum outside the centre, rounded up.
    Lanes tailSum[2];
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

    for (int i = 0; i < InterSamplePeak::phases; ++i)
    {
        auto sum = 0.0, tail = 0.0;

        for (int k = 0; k < InterSamplePeak::taps; ++k)
        {
            const auto magnitude = std::abs ((double) table.byPhase[i][k]);
            sum += magnitude;

            if (k < centreFirst || k >= centreEnd)
                tail += magnitude;
        }

        largestSum = std::max (largestSum, sum);
        table.tailSum[i / 4][i % 4] = (float) (tail * (1.0 + 1.0e-5));
    }

    table.gainBound = (float) (largestSum * (1.0 + 1.0e-5));
    return table;
}

const PhaseTable& phaseTable()
{
    static const PhaseTable table = makeTable();
    return table;
}

Lanes magnitudes (Lanes x) noexcept
{
    return (Lanes) ((LaneBits) x & 0x7fffffff);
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
    : peakGain (phaseTable().gainBound)
{
}

void InterSamplePeak::clear() noexcept
{
    history.fill (0.0f);
    position = 0;
    recentPeak = 0.0f;
    recentPeakAge = 0;
}

void InterSamplePeak::storeRun (const float* samples, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    // The last (up to) 48 samples, in at most two stretches: to the ring's end, then from its start.
    const auto count = std::min (numSamples, taps);
    const auto* first = samples + numSamples - count;
    const auto toEnd = std::min (count, taps - position);

    for (const auto offset : { 0, taps })
    {
        std::memcpy (history.data() + position + offset, first, sizeof (float) * (size_t) toEnd);
        std::memcpy (history.data() + offset, first + toEnd, sizeof (float) * (size_t) (count - toEnd));
    }

    position = (position + count) % taps;

    // The window's peak and the age of its newest occurrence depend on the window alone, so the
    // search can wait for the next single sample: no sample reaches an infinite peak, and an age at
    // its limit makes that store search the window then. A run of idle blocks never searches.
    recentPeak = std::numeric_limits<float>::infinity();
    recentPeakAge = taps - 1;
}

float InterSamplePeak::coefficient (int phase, int tap) noexcept
{
    return phaseTable().byPhase[phase][tap];
}

float InterSamplePeak::process (float x, bool compute) noexcept
{
    store (x);
    return compute ? estimate() : 0.0f;
}

float InterSamplePeak::estimateAbove (float floor) const noexcept
{
    return mayExceed (floor) ? estimate() : 0.0f;
}

float InterSamplePeak::pairAbove (InterSamplePeak& left, InterSamplePeak& right, bool leftPossible, bool rightPossible, float floor) noexcept
{
    const auto leftNeeded = leftPossible && left.mayExceed (floor);
    const auto rightNeeded = rightPossible && right.mayExceed (floor);

    if (leftNeeded && rightNeeded)
        return estimatePair (left.newestSample(), right.newestSample());

    if (leftNeeded)
        return left.estimate();

    return rightNeeded ? right.estimate() : 0.0f;
}

bool InterSamplePeak::mayExceed (float floor) const noexcept
{
    // Called once the first bound is passed.
    const auto& table = phaseTable();

    // Tighter: the centre's terms worked out, the rest bounded by the window's peak times the
    // tail taps' absolute sums. The margin covers the float rounding of both this sum and the
    // estimate, with room for underflow.
    const auto* newest = newestSample();
    Lanes low {}, high {};

    for (int k = centreFirst; k < centreEnd; ++k)
    {
        const Lanes termLow = table.byTap[k][0] * newest[-k];
        const Lanes termHigh = table.byTap[k][1] * newest[-k];
        low += termLow;
        high += termHigh;
    }

    const auto margin = recentPeak * table.gainBound * 1.0e-5f + 1.0e-30f;
    const Lanes boundLow = magnitudes (low) + table.tailSum[0] * recentPeak + margin;
    const Lanes boundHigh = magnitudes (high) + table.tailSum[1] * recentPeak + margin;
    // Written so that a NaN anywhere asks for the estimate.
    const LaneBits below = (boundLow <= floor) & (boundHigh <= floor);
#if defined(__SSE2__)
    return _mm_movemask_ps ((__m128) below) != 0xf;
#else
    return (below[0] & below[1] & below[2] & below[3]) == 0;
#endif
}

void InterSamplePeak::findPeak (float newestMagnitude) noexcept
{
    // The newest sample, written just now, is not read back: a wide read straight after the
    // narrow write would wait for it. Groups of four hold x[n - 47] up to x[n - 4].
    constexpr int groupCount = taps / 4 - 1;
    const auto* newest = newestSample();
    const auto* oldest = newest - (taps - 1);
    Lanes groups[groupCount];
    Lanes largest {};

    for (int j = 0; j < groupCount; ++j)
    {
        Lanes group;
        std::memcpy (&group, oldest + 4 * j, sizeof (group));
        groups[j] = magnitudes (group);
        // A NaN never becomes the peak, as with std::max.
        largest = groups[j] > largest ? groups[j] : largest;
    }

    // x[n - 3] up to x[n].
    const float latest[4] { std::abs (newest[-3]), std::abs (newest[-2]), std::abs (newest[-1]), newestMagnitude };
    auto peak = std::max (std::max (largest[0], largest[1]), std::max (largest[2], largest[3]));

    for (const auto magnitude : latest)
        peak = magnitude > peak ? magnitude : peak;

    recentPeak = peak;
    recentPeakAge = 0;

    // Its age is that of its newest occurrence, so the next search comes only when it leaves.
    for (int i = 3; i >= 0; --i)
    {
        if (latest[i] == peak)
        {
            recentPeakAge = 3 - i;
            return;
        }
    }

    for (int j = groupCount - 1; j >= 0; --j)
    {
        const LaneBits found = groups[j] == peak;

        if ((found[0] | found[1] | found[2] | found[3]) != 0)
        {
            auto lane = 3;

            while (found[lane] == 0)
                --lane;

            recentPeakAge = taps - 1 - (4 * j + lane);
            return;
        }
    }
}

float InterSamplePeak::estimate() const noexcept
{
    const auto& table = phaseTable().byTap;
    // x[n - k] = newest[-k]: the 48 samples from x[n - 47] up to x[n] lie contiguous.
    const auto* newest = newestSample();
    Lanes low {}, high {};

#pragma GCC unroll 8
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

float InterSamplePeak::estimatePair (const float* a, const float* b) noexcept
{
    const auto& table = phaseTable().byTap;
    // Four independent sums, each in the same order as estimate's.
    Lanes lowA {}, highA {}, lowB {}, highB {};

#pragma GCC unroll 8
    for (int k = 0; k < taps; ++k)
    {
        const Lanes termLowA = table[k][0] * a[-k];
        const Lanes termHighA = table[k][1] * a[-k];
        const Lanes termLowB = table[k][0] * b[-k];
        const Lanes termHighB = table[k][1] * b[-k];
        lowA += termLowA;
        highA += termHighA;
        lowB += termLowB;
        highB += termHighB;
    }

    return std::max (largestMagnitude (lowA, highA), largestMagnitude (lowB, highB));
}
} // namespace Voice
