#include "engine/InterSamplePeak.h"

#include <cmath>

namespace Voice
{
namespace
{
// Eight lanes, one per phase: tap k of all phases is one vector, so the eight sums advance
// together while each lane still adds its terms from k = 0 upwards in single precision.
using PhaseVector = float __attribute__ ((vector_size (32)));

struct PhaseTable
{
    alignas (32) PhaseVector byTap[InterSamplePeak::taps];
    float byPhase[InterSamplePeak::phases][InterSamplePeak::taps];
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
            table.byTap[k][i] = table.byPhase[i][k];

    return table;
}

const PhaseTable& phaseTable()
{
    static const PhaseTable table = makeTable();
    return table;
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
}

float InterSamplePeak::coefficient (int phase, int tap) noexcept
{
    return phaseTable().byPhase[phase][tap];
}

float InterSamplePeak::process (float x, bool compute) noexcept
{
    const auto p = position;
    history[(size_t) p] = x;
    history[(size_t) (p + taps)] = x;
    position = p + 1 == taps ? 0 : p + 1;

    if (! compute)
        return 0.0f;

    const auto& table = phaseTable();
    // x[n - k] = newest[-k]: the 48 samples from x[n - 47] up to x[n] lie contiguous.
    const auto* newest = history.data() + p + taps;

    PhaseVector sum {};

    for (int k = 0; k < taps; ++k)
    {
        // Kept as two statements so no compiler fuses them into one rounding.
        const PhaseVector term = table.byTap[k] * newest[-k];
        sum += term;
    }

    auto peak = 0.0f;

    for (int i = 0; i < phases; ++i)
    {
        const auto magnitude = std::abs (sum[i]);

        if (magnitude > peak)
            peak = magnitude;
    }

    return peak;
}
} // namespace Voice
