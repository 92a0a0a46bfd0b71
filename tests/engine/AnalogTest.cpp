#include "AnalogReference.h"

#include "engine/dynamics/AnalogNetwork.h"
#include "engine/dynamics/Compressor.h"
#include "engine/dynamics/ControlDiode.h"
#include "engine/dynamics/SideChainDetector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

namespace
{
namespace Ref = AnalogReference;

// Currents from 1e-14 A to 1 A, three per decade, covering the tables' ends and beyond.
std::vector<double> currentsAcrossDecades()
{
    std::vector<double> amps;

    for (int i = -42; i <= 0; ++i)
        amps.push_back (std::pow (10.0, i / 3.0));

    return amps;
}

TEST (Analog, NewtonSolveObeysKirchhoff)
{
    for (const auto ohms : { 1000.0, 30100.0, 100000.0, 158000.0 })
    {
        for (const auto amps : currentsAcrossDecades())
        {
            const auto v = Analog::parallelVoltage (amps, ohms);
            const auto total = v / ohms + Ref::diodeCurrent (v);
            EXPECT_NEAR (total / amps, 1.0, 1e-7) << ohms << " ohms, " << amps << " A";
        }
    }

    // No forward current: only the resistor carries it.
    EXPECT_EQ (Analog::parallelVoltage (-1e-6, 1000.0), -1e-3);
    EXPECT_EQ (Analog::parallelVoltage (0.0, 1000.0), 0.0);
}

TEST (Analog, DiodeWithResistorTableFollowsTheBridgedDiode)
{
    for (const auto ohms : { 30100.0, 158000.0 })
    {
        const Analog::DiodeWithResistorTable table (ohms);

        for (const auto amps : currentsAcrossDecades())
        {
            // Interpolating 50 points a decade on a log scale bends the resistor's straight line by at
            // most (ln 10^(1/50))^2 / 8, under 3e-4 of the voltage. Below 1e-13 A the resistor alone is
            // taken to carry the current: an error of nanovolts.
            const auto expected = Ref::bridgedDiodeVolts (amps, ohms);
            EXPECT_NEAR (table.voltageFor (amps), expected, 3e-4 * expected + 1e-8) << ohms << " ohms, " << amps << " A";
        }

        EXPECT_EQ (table.voltageFor (-2e-6), -2e-6 * ohms);
    }
}

TEST (Analog, PathTablesGiveTheCurrentOfTheirPath)
{
    struct Path
    {
        const Analog::PathTable& table;
        double series;
        double bridge;
    };

    const Path paths[] { { Voice::Compressor::chargePath(), 100.0, 1000.0 },
                         { Voice::Compressor::dischargePath(), 10000.0, 100000.0 } };

    for (const auto& path : paths)
    {
        for (double volts = 0.05; volts < 13.5; volts *= 1.1)
        {
            const auto expected = Ref::seriesPathCurrent (volts, path.series, path.bridge);
            EXPECT_NEAR (path.table.currentAt (volts) / expected, 1.0, 2e-3) << path.series << " ohms at " << volts << " V";
        }

        EXPECT_EQ (path.table.currentAt (0.0), 0.0);
        EXPECT_EQ (path.table.currentAt (-1.0), 0.0);
    }
}

TEST (Analog, PathTableReadsItsOwnEntriesAndExtrapolatesItsLastSegment)
{
    const Analog::PathTable resistor ([] (double amps) { return 1000.0 * amps; });

    for (const auto k : { 0, 1, 240, 478, 479 })
        EXPECT_NEAR (resistor.currentAt (resistor.volts[(size_t) k]) / resistor.amps[(size_t) k], 1.0, 1e-12) << k;

    // Past the last entry (0.1 A) a resistor's straight line simply continues.
    EXPECT_NEAR (resistor.currentAt (250.0), 0.25, 1e-12);
    EXPECT_NEAR (resistor.currentAt (1e-12), 1e-15, 1e-27);
}

// The lookup finds its segment through an index rather than by halving; the answer must be the halving
// search's, at the entries, between them, a hair either side of them and across every decade.
TEST (Analog, PathTableLookupMatchesTheHalvingSearch)
{
    const Analog::PathTable* tables[] { &Voice::Compressor::chargePath(), &Voice::Compressor::dischargePath(),
                                        &Voice::ControlDiode::table() };

    for (const auto* table : tables)
    {
        const auto& volts = table->volts;
        const auto& amps = table->amps;
        const auto halving = [&] (double v)
        {
            const auto j = (size_t) (std::upper_bound (volts.begin(), volts.end(), v) - volts.begin());
            return amps[j - 1] + (amps[j] - amps[j - 1]) * ((v - volts[j - 1]) / (volts[j] - volts[j - 1]));
        };

        std::vector<double> probes;

        for (size_t k = 1; k + 1 < volts.size(); ++k)
        {
            probes.push_back (volts[k]);
            probes.push_back (std::nextafter (volts[k], 0.0));
            probes.push_back (std::nextafter (volts[k], 1e9));
            probes.push_back (0.5 * (volts[k] + volts[k + 1]));
        }

        for (auto v = volts.front() * 1.001; v < volts.back(); v *= 1.0123)
            probes.push_back (v);

        std::size_t hint = 0;

        for (const auto v : probes)
        {
            const auto expected = halving (v);
            ASSERT_NEAR (table->currentAt (v), expected, 1e-14 * expected) << v << " V";
            // The hinted lookup, whether its hint is still right or has to move, answers the same.
            ASSERT_EQ (table->currentAt (v, hint), table->currentAt (v)) << v << " V";
        }

        for (const auto v : { -1.0, 0.0, volts.front(), volts[1], volts.back(), 2.0 * volts.back() })
            EXPECT_EQ (table->currentAt (v, hint), table->currentAt (v)) << v << " V";
    }
}

// The intercept form of the hinted lookup answers as the lookup does, to rounding, wherever its hint
// stands, on a walk that stays inside segments and on one that jumps across the table.
TEST (Analog, PathTableInterceptFormMatchesTheLookup)
{
    const Analog::PathTable* tables[] { &Voice::Compressor::chargePath(), &Voice::Compressor::dischargePath(),
                                        &Voice::ControlDiode::table() };

    for (const auto* table : tables)
    {
        std::vector<double> walk;

        for (auto v = table->volts.front() * 1.001; v < table->volts.back(); v *= 1.0003)
            walk.push_back (v);

        for (size_t k = 0; k < table->volts.size(); k += 37)
            walk.push_back (table->volts[(table->volts.size() - 1 - k) / 2 + 1]);

        walk.insert (walk.end(), { -1.0, 0.0, table->volts.front(), 2.0 * table->volts.back(), table->volts[3] });

        std::size_t hint = 0;

        for (const auto v : walk)
        {
            const auto expected = table->currentAt (v);
            ASSERT_NEAR (table->currentNear (v, hint), expected, 1e-14 * std::abs (expected) + 1e-30) << v << " V";
        }
    }
}

// The detector's decibels and the diode tables' logarithms are worked out without library calls. The
// detector's, rounded once from double, must be the correctly rounded 10 log10 over the floats' whole
// normal range (so within a unit or two of the library's 10 * log10f, itself rounded twice), the run form
// must give the single form's values, odd values included; the tables' must stay within a few units of
// the last place.
TEST (Analog, InlineLogarithmsMatchTheLibrary)
{
    using Detector = Voice::MeanSquareDetector;

    for (auto bits = (std::uint32_t) 0x00800000; bits < 0x7f800000u; bits += 4099)
    {
        float x;
        std::memcpy (&x, &bits, sizeof (x));
        const auto decibels = Detector::decibels (x);
        ASSERT_EQ (decibels, (float) (10.0 * std::log10 ((double) x))) << x;

        const auto library = 10.0f * std::log10 (x);
        ASSERT_LE (std::abs (decibels - library), 2.0f * (std::nextafter (std::abs (library), 1e9f) - std::abs (library))) << x;
    }

    for (const auto x : { Voice::detectorFloor, std::numeric_limits<float>::min(), 1.0f, 0.5f, 0.70710677f, 0.70710683f,
                          1.4142135f, 1.4142137f, 2.0f, std::numeric_limits<float>::max() })
        EXPECT_EQ (Detector::decibels (x), (float) (10.0 * std::log10 ((double) x))) << x;

    EXPECT_EQ (Detector::decibels (1.0f), 0.0f);

    const float run[] { 1e-3f, 0.0f, 1e-40f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                        0.25f, -1.0f, Voice::detectorFloor, 3.0f };
    float levels[std::size (run)];
    Detector::decibels (run, levels, (int) std::size (run));

    for (size_t i = 0; i < std::size (run); ++i)
    {
        const auto expected = std::isnormal (run[i]) && run[i] > 0.0f ? (float) (10.0 * std::log10 ((double) run[i]))
                                                                        : 10.0f * std::log10 (run[i]);
        if (std::isnan (expected))
        {
            EXPECT_TRUE (std::isnan (levels[i]) && std::isnan (Detector::decibels (run[i]))) << run[i];
        }
        else
        {
            EXPECT_EQ (levels[i], expected) << run[i];
            EXPECT_EQ (Detector::decibels (run[i]), expected) << run[i];
        }
    }

    for (auto x = 1e-20; x < 1e20; x *= 1.000123)
        ASSERT_NEAR (Analog::log10Positive (x), std::log10 (x), 1e-15 * std::max (1.0, std::abs (std::log10 (x)))) << x;

    for (const auto x : { 1e-300, 0.5, 0.7071067811865476, 1.0, 1.4142135623730951, 1.4142135623730954, 2.0, 10.0, 1e12, 1e300 })
        EXPECT_NEAR (Analog::log10Positive (x), std::log10 (x), 1e-15 * std::max (1.0, std::abs (std::log10 (x)))) << x;

    for (const auto x : { 0.0, 4.9e-324, std::numeric_limits<double>::infinity() })
        EXPECT_EQ (Analog::log10Positive (x), std::log10 (x)) << x;

    EXPECT_TRUE (std::isnan (Analog::log10Positive (-1.0)));
}

// The tables' natural log must stay within a few units in the last place of the library's across every
// decade the tables span and beyond, at the centres' edges too.
TEST (Analog, TableLogarithmMatchesTheLibrary)
{
    const auto& ln = Analog::naturalLog();

    for (auto x = 1e-20; x < 1e20; x *= 1.000123)
        ASSERT_NEAR (ln (x), std::log (x), 4e-16 * std::max (1.0, std::abs (std::log (x)))) << x;

    for (int j = 0; j <= 128; ++j)
    {
        const auto edge = 1.0 + j / 128.0;

        for (const auto x : { edge, std::nextafter (edge, 0.0), std::nextafter (edge, 3.0), 1e-9 * edge })
            ASSERT_NEAR (ln (x), std::log (x), 4e-16 * std::max (1.0, std::abs (std::log (x)))) << x;
    }
}

// The gain cells' 10^x replaces powf: within one unit in the last place of it over every float exponent
// from -6 to 2.5 (gains of a millionth to about 300), and exactly 1 for no reduction.
TEST (Analog, PowerOfTenMatchesPowf)
{
    using Voice::powerOfTen;

    for (const auto& [low, high] : { std::pair { -6.0f, -1e-7f }, std::pair { 1e-7f, 2.5f } })
    {
        for (auto x = low; x <= high; x = std::nextafter (x, 3.0f))
        {
            const auto expected = std::pow (10.0f, x);
            const auto actual = powerOfTen (x);

            if (actual != expected)
            {
                ASSERT_TRUE (actual == std::nextafter (expected, 0.0f) || actual == std::nextafter (expected, 1e3f)) << x;
            }
        }
    }

    EXPECT_EQ (powerOfTen (0.0f), 1.0f);
    EXPECT_EQ (powerOfTen (-0.0f), 1.0f);
    EXPECT_EQ (powerOfTen (1.0f), 10.0f);
    EXPECT_EQ (powerOfTen (-5.0f), 1e-5f);
}

TEST (Analog, ControlDiodeReduction)
{
    for (double volts = 0.3; volts <= 13.5; volts += 0.3)
    {
        const auto expected = Ref::controlReductionDb (volts);
        EXPECT_NEAR (Voice::ControlDiode::reductionDb (volts), expected, 1e-3 + 1e-4 * expected) << volts << " V";
    }

    EXPECT_NEAR (Voice::ControlDiode::reductionDb (0.45), 0.507, 5e-4);
    EXPECT_EQ (Voice::ControlDiode::reductionDb (0.0), 0.0);
    EXPECT_EQ (Voice::ControlDiode::reductionDb (-5.0), 0.0);
    // The gain cell bottoms out at 100 dB; the rails limit what reaches it.
    EXPECT_EQ (Voice::ControlDiode::reductionDb (13.5), 100.0);
    EXPECT_EQ (Voice::ControlDiode::reductionDb (1e6), 100.0);
}
} // namespace
