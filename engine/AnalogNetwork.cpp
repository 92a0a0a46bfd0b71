/*
 * Diode-law helpers for the side-chain networks. parallelVoltage solves a diode in parallel with a
 * resistor by Newton's method. DiodeWithResistorTable samples that solution at log-spaced currents
 * and interpolates in log-current. PathTable holds a path's voltage at the same kind of current
 * grid and reads it the other way round, finding the current for a voltage by binary search.
 */
#include "engine/AnalogNetwork.h"

#include <algorithm>
#include <cmath>

namespace Analog
{
namespace
{
// Smallest tabulated current, in amperes; the tables span twelve decades above it.
constexpr double smallestCurrent = 1e-13;
constexpr double decadesSpanned = 12.0;
// Exponents of the diode law are limited so that no exp overflows.
constexpr double largestExponent = 80.0;
constexpr int newtonSteps = 40;
constexpr double newtonTolerance = 1e-9;
} // namespace

double clampToRails (double volts) noexcept
{
    return std::clamp (volts, -rail, rail);
}

double diodeVoltage (double amps) noexcept
{
    // Zero or reverse current gives log (1) = 0 V.
    return thermalVoltage * std::log (std::max (amps, 0.0) / saturationCurrent + 1.0);
}

double parallelVoltage (double amps, double ohms) noexcept
{
    // Zero, negative or NaN current goes through the resistor alone.
    if (! (amps > 0.0))
        return ohms * amps;

    // Starts from whichever branch alone would carry the current at the lower voltage.
    auto v = std::min (thermalVoltage * std::log (amps / saturationCurrent + 1.0) + 0.001, ohms * amps);

    for (int step = 0; step < newtonSteps; ++step)
    {
        // Newton on f(v) = v/R + Is (exp (v/Vt) - 1) - I, whose slope is 1/R + Is exp (v/Vt) / Vt;
        // e already holds the factor Is.
        const auto e = saturationCurrent * std::exp (std::min (largestExponent, v / thermalVoltage));
        const auto delta = (v / ohms + e - saturationCurrent - amps) / (e / thermalVoltage + 1.0 / ohms);
        v -= delta;

        if (std::abs (delta) < newtonTolerance)
            break;
    }

    return v;
}

DiodeWithResistorTable::DiodeWithResistorTable (double ohms)
    : R (ohms)
{
    for (int i = 0; i < size; ++i)
    {
        // Entry 0 is 1e-13 A and entry 599 is 0.1 A, each step 12/599 of a decade.
        const auto amps = std::pow (10.0, (decadesSpanned * i) / (size - 1)) * smallestCurrent;
        table[(size_t) i] = parallelVoltage (amps, R);
    }
}

double DiodeWithResistorTable::voltageFor (double amps) const noexcept
{
    if (! (amps > smallestCurrent))
        return amps * R;

    // The fractional index, e.g. 1e-7 A: log10 (1e6) = 6, 6 / 12 * 599 = 299.5, so halfway between
    // entries 299 and 300.
    const auto d = std::log10 (amps / smallestCurrent) / decadesSpanned * (size - 1);

    // At or above 0.1 A there is no upper neighbour, so the voltage is solved directly.
    if (d >= size - 1)
        return parallelVoltage (amps, R);

    const auto k = (int) d;
    const auto a = table[(size_t) k];
    return a + (table[(size_t) k + 1] - a) * (d - k);
}

double PathTable::currentOfEntry (int k) noexcept
{
    return std::pow (1e12, (double) k / (size - 1)) * smallestCurrent;
}

double PathTable::currentAt (double voltage) const noexcept
{
    if (! (voltage > 0.0))
        return 0.0;

    // Below the first tabulated voltage, a straight line through the origin.
    if (voltage <= volts[0])
        return voltage * amps[0] / volts[0];

    constexpr auto last = (size_t) size - 1;

    // Past the last entry, the last segment's slope is extended.
    if (voltage >= volts[last])
        return (amps[last] - amps[last - 1]) / (volts[last] - volts[last - 1]) * (voltage - volts[last]) + amps[last];

    // The first voltage above the input; since the input lies strictly between volts[0] and
    // volts[last], j lies in 1 to last, which relies on volts rising with current.
    const auto j = (size_t) (std::upper_bound (volts.begin(), volts.end(), voltage) - volts.begin());
    const auto f = (voltage - volts[j - 1]) / (volts[j] - volts[j - 1]);
    return amps[j - 1] + (amps[j] - amps[j - 1]) * f;
}
} // namespace Analog
