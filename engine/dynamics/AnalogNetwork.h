#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The diode law and the resistor-diode networks the side-chain models are built from.
namespace Analog
{
// Saturation current of every modelled diode, in amperes.
constexpr double saturationCurrent = 2.52e-9;
// Emission coefficient times thermal voltage of every modelled diode, in volts.
constexpr double thermalVoltage = 0.045292704;
// The supply rails every op-amp output is clamped to, in volts.
constexpr double rail = 13.5;

inline double clampToRails (double volts) noexcept
{
    return std::clamp (volts, -rail, rail);
}

// Voltage across a single forward diode carrying the current (0 for no or reverse current).
double diodeVoltage (double amps) noexcept;

// Voltage across a diode in parallel with a resistor carrying the total current, by Newton's method.
double parallelVoltage (double amps, double ohms) noexcept;

// log10 (x) for x > 0 to within a few units in the last place of a double, without a library call:
// the exponent gives the octave, and the series of atanh the logarithm of the mantissa scaled into
// [sqrt(1/2), sqrt(2)). Zero, subnormals, negatives, infinity and NaN are left to the library.
inline double log10Positive (double x) noexcept
{
    std::uint64_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    auto octave = (int) (bits >> 52) - 1023;

    if (octave > 1023 || octave < -1022)
        return std::log10 (x);

    bits = (bits & 0x000fffffffffffffULL) | 0x3ff0000000000000ULL;
    double m;
    std::memcpy (&m, &bits, sizeof (m));

    if (m > 1.4142135623730951)
    {
        m *= 0.5;
        ++octave;
    }

    const auto s = (m - 1.0) / (m + 1.0);
    const auto s2 = s * s;
    const auto s4 = s2 * s2;
    const auto s8 = s4 * s4;
    // 2 atanh (s) = 2 (s + s^3 / 3 + ... + s^21 / 21); the next term is under 1e-18 of the sum.
    const auto tail = ((1.0 / 3.0) + s2 * (1.0 / 5.0)) + s4 * ((1.0 / 7.0) + s2 * (1.0 / 9.0))
                      + s8 * (((1.0 / 11.0) + s2 * (1.0 / 13.0)) + s4 * ((1.0 / 15.0) + s2 * (1.0 / 17.0))
                              + s8 * ((1.0 / 19.0) + s2 * (1.0 / 21.0)));
    const auto lnMantissa = 2.0 * s + 2.0 * s * (s2 * tail);

    // ln 2 split so that octave * its leading part is exact.
    constexpr double ln2High = 6.93147180369123816490e-01;
    constexpr double ln2Low = 1.90821492927058770002e-10;
    constexpr double log10OfE = 0.43429448190325182765;
    return (octave * ln2High + (octave * ln2Low + lnMantissa)) * log10OfE;
}

// Natural logarithms of positive normal doubles for the tables' lookups, without a division: the octave
// from the exponent, the mantissa divided by the nearest of 128 centres by multiplying with its inverse,
// and a short series for what is left (|r| <= 1/256), within a few units in the last place of a double.
class NaturalLog
{
public:
    NaturalLog();

    double operator() (double x) const noexcept
    {
        std::uint64_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        const auto octave = (double) ((int) (bits >> 52) - 1023);
        const auto& centre = centres[(std::size_t) ((bits >> (52 - centreBits)) & (centreCount - 1))];
        bits = (bits & 0x000fffffffffffffULL) | 0x3ff0000000000000ULL;
        double m;
        std::memcpy (&m, &bits, sizeof (m));

        const auto r = m * centre.inverse - 1.0;
        const auto r2 = r * r;
        // log1p (r) to the sixth power of r: the next term is under 3e-18.
        const auto series = r + r2 * ((-1.0 / 2.0 + r * (1.0 / 3.0)) + r2 * ((-1.0 / 4.0 + r * (1.0 / 5.0)) + r2 * (-1.0 / 6.0)));

        // ln 2 split so that octave * its leading part is exact.
        constexpr double ln2High = 6.93147180369123816490e-01;
        constexpr double ln2Low = 1.90821492927058770002e-10;
        return octave * ln2High + (centre.logarithm + (octave * ln2Low + series));
    }

private:
    static constexpr int centreBits = 7;
    static constexpr int centreCount = 1 << centreBits;

    struct Centre
    {
        double inverse;
        double logarithm;
    };

    std::array<Centre, centreCount> centres {};
};

// The shared instance, built on first use.
const NaturalLog& naturalLog();

// A diode in parallel with a resistor, tabulated as voltage over current on a log scale (1e-13 A to 0.1 A).
class DiodeWithResistorTable
{
public:
    explicit DiodeWithResistorTable (double ohms);

    double voltageFor (double amps) const noexcept
    {
        if (! (amps > smallestCurrent))
            return amps * R;

        const auto d = (ln (amps) - lnSmallestCurrent) * entriesPerNeper;

        if (d >= size - 1)
            return parallelVoltage (amps, R);

        const auto k = (int) d;
        const auto a = table[(std::size_t) k];
        return a + (table[(std::size_t) k + 1] - a) * (d - k);
    }

private:
    static constexpr int size = 600;
    static constexpr double smallestCurrent = 1e-13;
    static constexpr double decadesSpanned = 12.0;

    const NaturalLog& ln;
    double R;
    double lnSmallestCurrent;
    // Table entries per neper of current: (size - 1) entries over the span's natural logarithm.
    double entriesPerNeper;
    std::array<double, size> table {};
};

// A two-terminal path tabulated as voltage over current (1e-13 A to 0.1 A), read the other way round:
// the current that flows for a voltage.
struct PathTable
{
    static constexpr int size = 480;

    // Fills the table from the path's voltage at a current.
    template <typename VoltageAtCurrent>
    explicit PathTable (VoltageAtCurrent voltageAt)
    {
        for (int k = 0; k < size; ++k)
        {
            amps[(std::size_t) k] = currentOfEntry (k);
            volts[(std::size_t) k] = voltageAt (amps[(std::size_t) k]);
        }

        buildIndex();
    }

    double currentAt (double voltage) const noexcept
    {
        if (! (voltage > 0.0))
            return 0.0;

        if (voltage <= volts[0])
            return voltage * amps[0] / volts[0];

        constexpr auto last = (std::size_t) size - 1;

        if (voltage >= volts[last])
            return (amps[last] - amps[last - 1]) / (volts[last] - volts[last - 1]) * (voltage - volts[last]) + amps[last];

        const auto j = firstEntryAbove (voltage);
        return amps[j - 1] + slopes[j] * (voltage - volts[j - 1]);
    }

    // The same, for a caller whose voltage moves little from call to call: it keeps the segment of the
    // last call in hint (any value to start with) and only searches when the voltage has left it.
    double currentAt (double voltage, std::size_t& hint) const noexcept
    {
        if (holds (hint, voltage))
            return amps[hint - 1] + slopes[hint] * (voltage - volts[hint - 1]);

        return currentAfterMove (voltage, hint);
    }

    // The same again for a caller on a chain of dependent lookups: inside the hinted segment the line is
    // taken as intercept plus slope times voltage, one product and one sum after the voltage, which
    // differs from currentAt by rounding only.
    double currentNear (double voltage, std::size_t& hint) const noexcept
    {
        if (holds (hint, voltage))
            return intercepts[hint] + slopes[hint] * voltage;

        return currentAfterMove (voltage, hint);
    }

    // currentNear for a caller that can work out the current on the hinted segment's line sooner from what
    // the voltage is made of: onSegment (intercept, slope) gives it there, which must differ from the
    // line at the voltage by rounding only; elsewhere the voltage is looked up as before.
    template <typename OnSegment>
    double currentNear (double voltage, std::size_t& hint, OnSegment&& onSegment) const noexcept
    {
        if (holds (hint, voltage))
            return onSegment (intercepts[hint], slopes[hint]);

        return currentAfterMove (voltage, hint);
    }

    std::array<double, size> volts {};
    std::array<double, size> amps {};

private:
    // An index over the voltages: cells 1/128 of an octave wide from the first entry's voltage up, so that
    // the entries crowded near 0 V and the evenly spread ones higher up both fall a few to a cell. Each
    // cell holds the first entry above its lower edge; the search then steps over a few entries at most
    // instead of halving over all of them.
    static constexpr int gridCells = 4096;
    static constexpr int cellShift = 16;

    static double currentOfEntry (int k) noexcept;

    // Whether the voltage lies in the hinted segment. Segment 1 is left to the full lookup, which treats
    // voltages up to the first entry on their own.
    bool holds (std::size_t hint, double voltage) const noexcept
    {
        return hint - 2 < (std::size_t) size - 2 && volts[hint - 1] <= voltage && voltage < volts[hint];
    }

    // currentAt for a voltage outside the hinted segment: a voltage that moved on by one segment, as it
    // mostly does, is found next to the hint, any other by the index; the answer is the full lookup's.
    double currentAfterMove (double voltage, std::size_t& hint) const noexcept
    {
        constexpr auto last = (std::size_t) size - 1;

        if (! (voltage > volts[0] && voltage < volts[last]))
            return currentAt (voltage);

        std::size_t j;

        if (hint - 1 < last - 1 && volts[hint] <= voltage && voltage < volts[hint + 1])
            j = hint + 1;
        else if (hint - 2 < last - 1 && volts[hint - 2] <= voltage && voltage < volts[hint - 1])
            j = hint - 1;
        else
            j = firstEntryAbove (voltage);

        hint = j;
        return amps[j - 1] + slopes[j] * (voltage - volts[j - 1]);
    }

    void buildIndex() noexcept;

    static std::uint32_t cellOf (double v) noexcept
    {
        const auto f = (float) v;
        std::uint32_t bits;
        std::memcpy (&bits, &f, sizeof (bits));
        return bits >> cellShift;
    }

    // The first entry whose voltage is above v, for volts[0] < v < volts[size - 1]; the same entry the
    // halving search finds, whatever the index's rounding.
    std::size_t firstEntryAbove (double v) const noexcept
    {
        const auto cell = cellOf (v) - firstCell;

        if (cell >= (std::uint32_t) gridCells)
            return (std::size_t) (std::upper_bound (volts.begin(), volts.end(), v) - volts.begin());

        auto j = (std::size_t) gridStart[cell];

        while (volts[j - 1] > v)
            --j;

        while (volts[j] <= v)
            ++j;

        return j;
    }

    std::uint32_t firstCell = 0;
    // slopes[j]: amperes per volt of the segment ending at entry j, so a lookup needs no division.
    std::array<double, size> slopes {};
    // intercepts[j]: the current where the segment ending at entry j, carried on, crosses 0 V.
    std::array<double, size> intercepts {};
    std::array<std::uint16_t, gridCells> gridStart {};
};
} // namespace Analog
