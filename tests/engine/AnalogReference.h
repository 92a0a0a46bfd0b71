#pragma once

#include <algorithm>
#include <cmath>

// A second, slow implementation of the side-chain circuits for the tests: every network is solved here
// by plain bisection on its own explicit equations, with no tables, no interpolation and no Newton steps,
// so a fault in the engine's tables or solvers shows up as a disagreement with these values.
namespace AnalogReference
{
constexpr double Is = 2.52e-9;
constexpr double nVt = 0.045292704;

inline double diodeCurrent (double volts)
{
    return Is * std::expm1 (volts / nVt);
}

inline double diodeVolts (double amps)
{
    return nVt * std::log1p (std::max (amps, 0.0) / Is);
}

// Smallest x in [lo, hi] with rising (x) >= target, by 64 halvings (past double precision for these spans).
template <typename Rising>
double solveRising (Rising rising, double target, double lo, double hi)
{
    for (int step = 0; step < 64; ++step)
    {
        const auto mid = 0.5 * (lo + hi);
        (rising (mid) < target ? lo : hi) = mid;
    }

    return 0.5 * (lo + hi);
}

// Voltage across a diode bridged by R for the total current.
inline double bridgedDiodeVolts (double amps, double ohms)
{
    if (amps <= 0.0)
        return amps * ohms;

    return solveRising ([ohms] (double v) { return v / ohms + diodeCurrent (v); }, amps, 0.0, amps * ohms);
}

// Current through "series R, a diode, and a diode bridged by bridge" for a voltage: solved on the voltage
// u across the bridged diode, which gives the current and the whole path's voltage explicitly.
inline double seriesPathCurrent (double volts, double series, double bridge)
{
    if (volts <= 0.0)
        return 0.0;

    const auto current = [bridge] (double u) { return u / bridge + diodeCurrent (u); };
    const auto pathVolts = [&] (double u)
    {
        const auto i = current (u);
        return series * i + diodeVolts (i) + u;
    };

    return current (solveRising (pathVolts, volts, 0.0, volts));
}

inline double controlReductionDb (double volts)
{
    volts = std::clamp (volts, -13.5, 13.5);

    if (volts <= 0.0)
        return 0.0;

    const auto amps = solveRising ([] (double i) { return 4990.0 * i + diodeVolts (i); }, volts, 0.0, volts / 4990.0);
    return std::min (100.0, amps * 39769.26592125969);
}

inline double detectorVolts (double levelDb)
{
    return (levelDb + 42.3) * 0.0061;
}

namespace Compressor
{
inline double secondStage (double v, double x)
{
    const auto amps = (x - v) / 100000.0 + (-15.0 - v) / 1000000.0 - v / 1690.0;
    return std::clamp (v - bridgedDiodeVolts (amps, 30100.0), -13.5, 13.5);
}

// The timing network settles where the charge path's current, less the discharge path's, is what the
// two cells' resistors (1.1 MΩ in all) carry away.
inline double settledTiming (double drive)
{
    const auto net = [drive] (double s)
    {
        return s / 1100000.0 - seriesPathCurrent (drive - s, 100.0, 1000.0)
             + seriesPathCurrent (s - drive, 10000.0, 100000.0);
    };

    return solveRising (net, 0.0, -13.5, 13.5);
}

inline double reductionDb (double levelDb, double thresholdVolts, double gain)
{
    return controlReductionDb (settledTiming (secondStage (detectorVolts (levelDb), thresholdVolts)) * gain);
}

inline double kneeDb (double gain)
{
    return solveRising ([gain] (double level) { return reductionDb (level, 0.0, gain); }, 0.5, -250.0, 250.0);
}

inline double hardwareSlope()
{
    static const double slope = []
    {
        const auto knee = kneeDb (1.0);
        return (reductionDb (knee + 20.0, 0.0, 1.0) - reductionDb (knee + 10.0, 0.0, 1.0)) / 10.0;
    }();

    return slope;
}

// The stage calibrated for a ratio and threshold: its settled reduction at a detector level.
struct Stage
{
    Stage (double ratio, double thresholdDb)
        : gain ((1.0 - 1.0 / ratio) / hardwareSlope()),
          thresholdVolts ((thresholdDb - kneeDb (gain)) / 2.577834315413342)
    {
    }

    double reductionAt (double levelDb) const { return reductionDb (levelDb, thresholdVolts, gain); }

    double gain;
    double thresholdVolts;
};
} // namespace Compressor

namespace Expander
{
inline double firstStage (double v, double x)
{
    const auto amps = v / 10000.0 - (x - v) / 499000.0 - (-15.0 - v) / 2200000.0;
    return std::clamp (v + bridgedDiodeVolts (amps, 158000.0), -13.5, 13.5);
}

inline double reductionDb (double levelDb, double thresholdVolts, double gain)
{
    const auto held = std::min (0.25, firstStage (detectorVolts (levelDb), thresholdVolts));
    const auto control = (-0.45 - (held * 84.0 / 79.0 + 75.0 / 79.0)) * gain + 0.45;
    return controlReductionDb (control);
}

// The reduction falls as the level rises, so the knee is found on its negative.
inline double kneeDb (double gain)
{
    return solveRising ([gain] (double level) { return -reductionDb (level, 0.0, gain); }, -0.5, -250.0, 150.0);
}

inline double hardwareSlope()
{
    static const double slope = []
    {
        const auto knee = kneeDb (1.0);
        return (reductionDb (knee - 20.0, 0.0, 1.0) - reductionDb (knee - 10.0, 0.0, 1.0)) / 10.0;
    }();

    return slope;
}

struct Stage
{
    Stage (double ratio, double thresholdDb)
        : gain ((ratio - 1.0) / hardwareSlope()),
          thresholdVolts ((thresholdDb - kneeDb (gain)) / 3.0198818683722766)
    {
    }

    double reductionAt (double levelDb) const { return reductionDb (levelDb, thresholdVolts, gain); }

    double gain;
    double thresholdVolts;
};
} // namespace Expander

// Peak amplitude of a sine whose mean square, after the side chains' 4.7 ms one-pole high-pass,
// is levelDb: the detector then reads levelDb on average.
inline double sineAmplitudeFor (double levelDb, double frequency, double sampleRate)
{
    const auto a = 1.0 / (1.0 + 212.7659574468085 / sampleRate);
    const auto w = 2.0 * 3.141592653589793 * frequency / sampleRate;
    // |a (1 - z^-1) / (1 - a z^-1)| on the unit circle.
    const auto gain = a * std::sqrt ((2.0 - 2.0 * std::cos (w)) / (1.0 + a * a - 2.0 * a * std::cos (w)));
    return std::sqrt (2.0 * std::pow (10.0, levelDb / 10.0)) / gain;
}
} // namespace AnalogReference
