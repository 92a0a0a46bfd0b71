#include "engine/tone/ParametricBand.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Voice
{
namespace
{
constexpr int gainSteps = 600;
constexpr int bandwidthSteps = 400;
// Gain in dB between neighbouring entries of the gain table.
constexpr double gainStepDb = 0.05;
// Halving steps of each table search; 60 resolve a pot position to the last bit of a double.
constexpr int bisectionSteps = 60;

// Gain network: the 4.99 kΩ ratio arm and the 2.81 gain of the band amplifier around a 50 kΩ pot
// with 2.1 kΩ end stops. Gives 1 + the bell's damping factor for a gain-pot position c.
double gainArm (double c) noexcept
{
    return 4.99 / (50.0 * c + 2.1) * 2.81 + 1.0;
}

// Bandwidth network: the 50 kΩ pot with 4.02 kΩ end stops in both integrator paths; scales the damping.
double bandwidthScale (double e) noexcept
{
    const auto a = 1.0 / (50.0 * e + 4.02) + 0.06779359430604982;
    const auto b = 49.9 * (1.0 / (50.0 * (1.0 - e) + 4.02) + 0.02004008016032064) + 1.0;
    return b * (0.01779359430604982 / a);
}

// The bell's gain at its centre for a gain-pot position.
double centreGain (double c) noexcept
{
    return gainArm (1.0 - c) / gainArm (c);
}

// Octaves between the -3 dB points of the fully boosted bell for a bandwidth-pot position.
double fullBoostWidth (double e) noexcept
{
    const auto k = bandwidthScale (e);
    const auto p0 = 7.677095238095238 * k;
    const auto p1 = 1.2691343570057583 * k;
    const auto peakPower = p0 * p0;
    const auto halfPower = peakPower / (p1 * p1) * 0.5;
    const auto omega = std::sqrt ((peakPower - p1 * p1 * halfPower) / (halfPower - 1.0));
    return 2.0 * std::log2 ((std::sqrt (omega * omega + 4.0) + omega) / 2.0);
}

// Pot position 0..1 at which a rising law reaches target.
template <typename Law>
double bisect (double target, Law law) noexcept
{
    auto lo = 0.0;
    auto hi = 1.0;

    for (int step = 0; step < bisectionSteps; ++step)
    {
        const auto mid = (lo + hi) / 2.0;

        if (target > law (mid))
            lo = mid;
        else
            hi = mid;
    }

    return (lo + hi) / 2.0;
}

struct Tables
{
    std::array<double, gainSteps + 1> gainPot {};
    std::array<double, bandwidthSteps + 1> bandwidthPot {};

    Tables() noexcept
    {
        for (int i = 0; i <= gainSteps; ++i)
        {
            const auto gainDb = (float) (i * gainStepDb - 15.0);
            const auto gain = std::pow (10.0f, gainDb * 0.05f);
            gainPot[(size_t) i] = bisect ((double) gain, centreGain);
        }

        // Flat must be exactly flat.
        gainPot[gainSteps / 2] = 0.5;

        for (int i = 0; i <= bandwidthSteps; ++i)
        {
            const auto width = ParametricBand::minimumBandwidth + i * ParametricBand::bandwidthSpan / bandwidthSteps;
            bandwidthPot[(size_t) i] = bisect (width, fullBoostWidth);
        }
    }
};

const Tables& tables() noexcept
{
    static const Tables instance;
    return instance;
}

// Linear interpolation in a table at a fractional index d, which the caller has limited to 0..size - 1.
template <size_t size>
double interpolate (const std::array<double, size>& table, double d) noexcept
{
    const auto i = std::min ((int) d, (int) size - 2);
    return table[(size_t) i] + (table[(size_t) i + 1] - table[(size_t) i]) * (d - i);
}

// Limits d to 0..top; NaN counts as 0.
double limitIndex (double d, double top) noexcept
{
    return d > 0.0 ? std::min (d, top) : 0.0;
}
} // namespace

std::pair<float, float> ParametricBand::shapeFor (float gainDb, float bandwidthOctaves) noexcept
{
    const auto& t = tables();

    auto c = 0.5;

    if (gainDb != 0.0f)
        c = interpolate (t.gainPot, limitIndex (((double) gainDb + 15.0) * (1.0 / gainStepDb), gainSteps));

    const auto d = ((double) bandwidthOctaves - minimumBandwidth) * (bandwidthSteps / bandwidthSpan);
    const auto e = interpolate (t.bandwidthPot, limitIndex (d, bandwidthSteps));

    // The model's laws (bandwidthScale, gainArm) over one common denominator, so that a call costs
    // one division instead of five:
    //   k = 0.0178 p (49.9 (1 + 0.02 q) + q) / (q (1 + 0.0678 p)), p = 50 e + 4.02, q = 50 (1 - e) + 4.02
    //   gainArm (c) = (4.99 × 2.81 + u) / u, u = 50 c + 2.1; v likewise for 1 - c.
    const auto p = 50.0 * e + 4.02;
    const auto q = 50.0 * (1.0 - e) + 4.02;
    const auto u = 50.0 * c + 2.1;
    const auto v = 50.0 * (1.0 - c) + 2.1;
    constexpr double armGain = 4.99 * 2.81;
    const auto common = 0.01779359430604982 * p * (49.9 * (1.0 + 0.02004008016032064 * q) + q)
                        / (q * (1.0 + 0.06779359430604982 * p) * u * v);
    // Flat (u = v) gives e0 = e1 exactly.
    return { (float) (common * (armGain + v) * u), (float) (common * (armGain + u) * v) };
}

void ParametricBand::buildTables()
{
    tables();
}

double ParametricBand::gainPotPosition (int index) noexcept
{
    return tables().gainPot[(size_t) std::clamp (index, 0, gainSteps)];
}

double ParametricBand::bandwidthPotPosition (int index) noexcept
{
    return tables().bandwidthPot[(size_t) std::clamp (index, 0, bandwidthSteps)];
}
} // namespace Voice
