#include "engine/dynamics/AnalogNetwork.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

double diodeVoltage (double amps) noexcept
{
    return thermalVoltage * std::log (std::max (amps, 0.0) / saturationCurrent + 1.0);
}

double parallelVoltage (double amps, double ohms) noexcept
{
    if (! (amps > 0.0))
        return ohms * amps;

    // Starts from whichever branch alone would carry the current at the lower voltage.
    auto v = std::min (thermalVoltage * std::log (amps / saturationCurrent + 1.0) + 0.001, ohms * amps);

    for (int step = 0; step < newtonSteps; ++step)
    {
        const auto e = saturationCurrent * std::exp (std::min (largestExponent, v / thermalVoltage));
        const auto delta = (v / ohms + e - saturationCurrent - amps) / (e / thermalVoltage + 1.0 / ohms);
        v -= delta;

        if (std::abs (delta) < newtonTolerance)
            break;
    }

    return v;
}

NaturalLog::NaturalLog()
{
    for (int j = 0; j < centreCount; ++j)
    {
        // The log of the inverse as stored, so that any rounding of the inverse cancels out.
        const auto inverse = 1.0 / (1.0 + (j + 0.5) / centreCount);
        centres[(std::size_t) j] = { inverse, -std::log (inverse) };
    }
}

const NaturalLog& naturalLog()
{
    static const NaturalLog log;
    return log;
}

DiodeWithResistorTable::DiodeWithResistorTable (double ohms)
    : ln (naturalLog()),
      R (ohms),
      lnSmallestCurrent (std::log (smallestCurrent)),
      entriesPerNeper ((size - 1) / (decadesSpanned * std::log (10.0)))
{
    for (int i = 0; i < size; ++i)
    {
        const auto amps = std::pow (10.0, (decadesSpanned * i) / (size - 1)) * smallestCurrent;
        table[(size_t) i] = parallelVoltage (amps, R);
    }
}

double PathTable::currentOfEntry (int k) noexcept
{
    return std::pow (1e12, (double) k / (size - 1)) * smallestCurrent;
}

void PathTable::buildIndex() noexcept
{
    // Each cell starts at an entry no later than the first one above any voltage inside it, and never
    // at entry 0, so the walk in firstEntryAbove always has an entry below it.
    firstCell = cellOf (volts[0]);

    for (std::size_t j = 1; j < (std::size_t) size; ++j)
    {
        slopes[j] = (amps[j] - amps[j - 1]) / (volts[j] - volts[j - 1]);
        intercepts[j] = amps[j - 1] - slopes[j] * volts[j - 1];
    }

    for (std::uint32_t cell = 0; cell < (std::uint32_t) gridCells; ++cell)
    {
        const auto edgeBits = (firstCell + cell) << cellShift;
        float edge;
        std::memcpy (&edge, &edgeBits, sizeof (edge));
        const auto j = (std::size_t) (std::upper_bound (volts.begin(), volts.end(), (double) edge) - volts.begin());
        gridStart[cell] = (std::uint16_t) std::clamp (j, (std::size_t) 1, (std::size_t) size - 1);
    }
}
} // namespace Analog
