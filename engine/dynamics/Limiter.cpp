#include "engine/dynamics/Limiter.h"

#include "engine/dynamics/AnalogNetwork.h"
#include "engine/dynamics/LimiterPots.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace Voice
{
namespace LimiterKnee
{
namespace
{
constexpr double lowestDb = -60.0;
constexpr double stepDb = 0.05;
constexpr int lastIndex = 3200;
// Volts per dB at the knee network's input, and the input's offset at threshold, in volts.
constexpr double voltsPerDb = 0.012244023438171532;
constexpr double offsetVolts = 0.4626907062675232;
// The knee diode's saturation current scaled by its 10 kΩ load: the current term in volts.
constexpr double diodeScale = 2.52e-05;
constexpr int bisectionSteps = 80;

// The 10 kΩ resistor's share of the knee voltage, in dB, for a level over threshold.
float entryFor (double overDb) noexcept
{
    const auto d = overDb * voltsPerDb + offsetVolts;
    auto lo = -2.5199974799999998e-05;
    auto hi = std::max (0.0, d) + 1.0;

    for (int step = 0; step < bisectionSteps; ++step)
    {
        const auto mid = (lo + hi) / 2.0;

        if (d < Analog::thermalVoltage * std::log1p (mid / diodeScale) + mid)
            hi = mid;
        else
            lo = mid;
    }

    return (float) std::max (0.0, ((lo + hi) / 2.0) / voltsPerDb);
}
} // namespace

const std::vector<float>& table()
{
    static const std::vector<float> t = []
    {
        std::vector<float> entries;
        entries.reserve ((size_t) lastIndex + 1);

        for (auto x = lowestDb; x <= 100.000000001; x += stepDb)
            entries.push_back (entryFor (x));

        return entries;
    }();

    return t;
}

float soft (float over) noexcept
{
    return soft (table(), over);
}

float soft (const std::vector<float>& t, float over) noexcept
{    const auto pos = ((double) over - lowestDb) / stepDb;

    if (! (pos > 0.0))
        return t[0];

    if (pos >= lastIndex)
        return t[lastIndex] + (t[lastIndex] - t[lastIndex - 1]) * (over - 100.0f) / (float) stepDb;

    const auto i = (size_t) pos;
    const auto f = (float) (pos - (double) i);
    return t[i] + (t[i + 1] - t[i]) * f;
}
} // namespace LimiterKnee

namespace
{
// Twice the diode saturation current: the release network's anti-parallel pair, in amperes.
constexpr double diodePairCurrent = 5.04e-9;
// The pair's conductance at 0 V (5.04e-9 A / n·VT), in siemens.
constexpr double diodePairConductance = 1.1127620024629131e-07;
// Conductance of the 8.2 MΩ leak across the release capacitor, in siemens.
constexpr double leakConductance = 1.219512195121951e-07;
// Release current at the default release, in amperes.
constexpr double unitReleaseCurrent = 7.5e-6;
// Time constant of the detector power's decay per ampere of release current, in seconds times amperes.
constexpr double powerDecayScale = -2.6571999999999997e-07;
// The release capacitance the control current integrates on, in farads.
constexpr double releaseCapacitance = 2.622641878669276e-07;
// Detector high-pass, RC in seconds.
constexpr double detectorHighPassSeconds = 0.011781;
constexpr double defaultReleaseMs = 90.0;
constexpr double smallestPower = 1e-14;
// Exponents of the diode law are limited so that no sinh or cosh overflows.
constexpr double largestExponent = 80.0;
constexpr int newtonSteps = 8;
constexpr double newtonTolerance = 1e-9;
constexpr double largestNewtonStep = 0.1;
// Below this step, Newton's method is done but for its last, small steps.
constexpr double finalNewtonStep = 1e-3;
// Powers of 1 / n·VT: the diode law's derivatives by voltage, over its current or its first derivative.
constexpr double inverseThermalVoltage = 1.0 / Analog::thermalVoltage;
constexpr double inverseThermalVoltage2 = 1.0 / (Analog::thermalVoltage * Analog::thermalVoltage);
constexpr double inverseThermalVoltage3 = inverseThermalVoltage2 / Analog::thermalVoltage;

// Input clip: starts at +3.82 dBFS and never passes +4.82 dBFS.
constexpr float inputKnee = 1.5521814f;
constexpr float inputRail = 1.7415762f;
// Output clip: starts at +1 dBFS and never passes +2 dBFS.
constexpr float outputKnee = 1.1220185f;
constexpr float outputRail = 1.2589254f;

float softClip (float x, float knee, float rail) noexcept
{
    const auto magnitude = std::abs (x);

    if (! (magnitude > knee))
        return x;

    const auto span = rail - knee;
    return std::copysign (knee + span * std::tanh ((magnitude - knee) / span), x);
}

// e^x for |x| <= 1/32 by its series to the tenth power, exact to double precision there; grouped so
// that its terms are worked out side by side rather than one after another.
double smallExp (double x) noexcept
{
    const auto x2 = x * x;
    const auto x4 = x2 * x2;
    return ((1.0 + x) + x2 * (0.5 + x * (1.0 / 6.0)))
           + x4 * (((1.0 / 24.0) + x * (1.0 / 120.0)) + x2 * ((1.0 / 720.0) + x * (1.0 / 5040.0))
                   + x4 * ((1.0 / 40320.0) + x * (1.0 / 362880.0)));
}

constexpr double smallExponent = 0.03125;
// Carries of the diode pair's exponentials between fresh ones.
constexpr int largestCarries = 256;

// 10^y for y <= 0, worked out in double and rounded to float once: the float nearest 10^y, or one step
// from it where 10^y lies within a few parts in 1e16 of halfway between two floats. Far below 1e-45 it
// is 0, as the float is.
inline float tenToThe (float y) noexcept
{
    if (! (y > -200.0f))
        return 0.0f;

    constexpr double log2Of10 = 3.3219280948873623;
    constexpr double ln2 = 0.69314718055994531;
    // Adding and taking away 1.5 * 2^52 rounds to the nearest whole number.
    constexpr double roundingShift = 6755399441055744.0;
    const auto t = (double) y * log2Of10;
    const auto n = (t + roundingShift) - roundingShift;
    // e^x for |x| <= ln 2 / 2 by its series to the twelfth power, grouped so that its terms are worked
    // out side by side.
    const auto x = (t - n) * ln2;
    const auto x2 = x * x;
    const auto x4 = x2 * x2;
    const auto x8 = x4 * x4;
    const auto p = ((1.0 + x) + x2 * (1.0 / 2.0 + x * (1.0 / 6.0)))
                   + x4 * ((1.0 / 24.0 + x * (1.0 / 120.0)) + x2 * (1.0 / 720.0 + x * (1.0 / 5040.0)))
                   + x8 * ((1.0 / 40320.0 + x * (1.0 / 362880.0)) + x2 * (1.0 / 3628800.0 + x * (1.0 / 39916800.0))
                           + x4 * (1.0 / 479001600.0));
    const auto bits = (std::uint64_t) ((std::int64_t) n + 1023) << 52;
    double scale;
    std::memcpy (&scale, &bits, sizeof (scale));
    return (float) (p * scale);
}
} // namespace

// sinh and cosh of e >= 0 from e^e and e^-e. Near zero, where the two cancel, their series (exact to
// double precision below 1/32) take over.
inline Limiter::Hyperbolic Limiter::CarriedExponentials::at (double e) noexcept
{
    if (e < smallExponent)
    {
        const auto e2 = e * e;
        return { e * (1.0 + e2 / 6.0 * (1.0 + e2 / 20.0 * (1.0 + e2 / 42.0 * (1.0 + e2 / 72.0)))),
                 1.0 + e2 / 2.0 * (1.0 + e2 / 12.0 * (1.0 + e2 / 30.0 * (1.0 + e2 / 56.0))) };
    }

    if (grownAt >= 0.0 && std::abs (e - grownAt) <= smallExponent && carries < largestCarries)
    {
        // e^d and e^-d share the even part of their series and differ in the sign of the odd part.
        const auto d = e - grownAt;
        const auto d2 = d * d;
        const auto d4 = d2 * d2;
        const auto even = (1.0 + d2 * (1.0 / 2.0)) + d4 * ((1.0 / 24.0 + d2 * (1.0 / 720.0)) + d4 * (1.0 / 40320.0));
        const auto odd = d * ((1.0 + d2 * (1.0 / 6.0)) + d4 * ((1.0 / 120.0 + d2 * (1.0 / 5040.0)) + d4 * (1.0 / 362880.0)));
        grow *= even + odd;
        decay *= even - odd;
        ++carries;
    }
    else
    {
        grow = std::exp (e);
        decay = 1.0 / grow;
        carries = 0;
    }

    grownAt = e;
    return { 0.5 * (grow - decay), 0.5 * (grow + decay) };
}

// The detector's level in dB from a table over the mantissa: each of 256 cells of [1, 2) holds the
// reciprocal of its middle, rounded, and the logarithm of that rounded reciprocal, so that within a cell
// only the logarithm of a number within 1/512 of 1 is left to its series.
struct Limiter::LogCells
{
    static constexpr int count = 256;
    std::array<double, count> reciprocal {};
    std::array<double, count> logOfReciprocal {};
};

const Limiter::LogCells& Limiter::logCells()
{
    static const LogCells cells = []
    {
        LogCells c;

        for (int j = 0; j < LogCells::count; ++j)
        {
            c.reciprocal[(size_t) j] = 1.0 / (1.0 + (j + 0.5) / LogCells::count);
            c.logOfReciprocal[(size_t) j] = std::log (c.reciprocal[(size_t) j]);
        }

        return c;
    }();

    return cells;
}

// 10 log10 (x) for x > 0, to within a few units in the last place of a double. Zero, subnormals,
// infinity and NaN are left to the library.
inline double Limiter::decibelsOfPower (double x) const noexcept
{
    std::uint64_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    const auto octave = (int) (bits >> 52) - 1023;

    if (octave > 1023 || octave < -1022)
        return 10.0 * std::log10 (x);

    const auto cell = (size_t) ((bits >> 44) & (LogCells::count - 1));
    bits = (bits & 0x000fffffffffffffULL) | 0x3ff0000000000000ULL;
    double m;
    std::memcpy (&m, &bits, sizeof (m));

    // ln (1 + r) for |r| <= 1/512 by its series to the fifth power; the next term is under 1e-17.
    const auto r = m * logTable->reciprocal[cell] - 1.0;
    const auto r2 = r * r;
    const auto lnRatio = r + r2 * ((-1.0 / 2.0 + r * (1.0 / 3.0)) + r2 * (-1.0 / 4.0 + r * (1.0 / 5.0)));

    // ln 2 split so that octave * its leading part is exact.
    constexpr double ln2High = 6.93147180369123816490e-01;
    constexpr double ln2Low = 1.90821492927058770002e-10;
    constexpr double decibelsPerNeper = 4.3429448190325182765;
    return (octave * ln2High + (octave * ln2Low + (lnRatio - logTable->logOfReciprocal[cell]))) * decibelsPerNeper;
}

Limiter::Limiter()
    : kneeTable (&LimiterKnee::table()),
      logTable (&logCells())
{
}

void Limiter::prepare (double sampleRate)
{
    LimiterKnee::table();
    logCells();

    dt = 1.0 / sampleRate;
    releaseCurrent = releaseRate * unitReleaseCurrent;
    powerDecay = std::exp (releaseCurrent * dt / powerDecayScale);
    highPassCoefficient = 1.0 / (1.0 + dt / detectorHighPassSeconds);
    integrationStep = dt / releaseCapacitance;
    currentShare = 0.9784735812133073;
    voltageToLog = 0.8279391841035678;
    peakRelease = (float) std::exp (-1.0 / (0.06 * sampleRate));
    holdSamples = (int) (0.005 * sampleRate);
    parameterSmoothing = (float) std::exp (-1.0 / (0.02 * sampleRate));
    reductionSmoothing = (float) std::exp (-1.0 / (0.001125 * sampleRate));
    reset();
}

void Limiter::reset() noexcept
{
    detectorPower = smallestPower;
    peakHoldDb = 0.0f;
    holdCounter = 0;
    gainReductionDb = 0.0f;
    capacitorVoltage = 0.0;
    exponentials = {};
    std::fill (std::begin (highPassIn), std::end (highPassIn), 0.0);
    std::fill (std::begin (highPassOut), std::end (highPassOut), 0.0);
    softKneeSmoothed = softKnee;
    thresholdSmoothed = threshold;
    slopeSmoothed = slope;
    levelOverDb = -100.0f;
}

void Limiter::setRelease (float releaseMs) noexcept
{
    lastRelease = releaseMs;
    releaseRate = (double) ((float) defaultReleaseMs / std::max (1.0f, releaseMs));
    releaseCurrent = releaseRate * unitReleaseCurrent;
    powerDecay = std::exp (releaseCurrent * dt / powerDecayScale);
}

void Limiter::setParameters (float newThreshold, float knee, float ratioPosition, float releaseMs) noexcept
{
    threshold = newThreshold;
    softKnee = std::round (knee) == 1.0f ? 1.0f : 0.0f;
    slope = LimiterRatioPot::slope (ratioPosition);

    if (releaseMs != lastRelease)
        setRelease (releaseMs);
}

[[gnu::always_inline]] inline void Limiter::smoothParameters() noexcept
{
    const auto a = parameterSmoothing;
    softKneeSmoothed = a * (softKneeSmoothed - softKnee) + softKnee;
    thresholdSmoothed = a * (thresholdSmoothed - threshold) + threshold;
    slopeSmoothed = a * (slopeSmoothed - slope) + slope;
}

// The detector's high-pass on both channels; returns the pair's power.
[[gnu::always_inline]] inline double Limiter::detectorInput (float left, float right) noexcept
{
    const float x[2] { left, right };
    double power = 0.0;

    for (int c = 0; c < 2; ++c)
    {
        const auto y = highPassCoefficient * (highPassOut[c] + (double) x[c] - highPassIn[c]);
        highPassIn[c] = x[c];
        highPassOut[c] = y;
        power += 0.5 * y * y;
    }

    return power;
}

// Moves the release capacitor and the detector's power on by one sample.
[[gnu::always_inline]] inline void Limiter::stepRelease (double power) noexcept
{
    // The control current charges the release capacitor while the signal is above the detector's
    // level and discharges it, at most by the release current, while it is below.
    const auto ratio = power / detectorPower;
    const auto amps = releaseCurrent * (ratio > 10000.0 ? 9999.0 : ratio - 1.0);

    // One implicit step of the capacitor loaded by the diode pair and its leak, solved by Newton's method.
    const auto vStart = capacitorVoltage;
    auto v = vStart;

    for (int step = 0; step < newtonSteps; ++step)
    {
        const auto e = std::min (largestExponent, std::abs (v) * inverseThermalVoltage);
        const auto h = exponentials.at (e);
        const auto diodePair = std::copysign (diodePairCurrent * h.sinh, v);
        const auto g = (v - vStart) + integrationStep * (diodePair + v * leakConductance + currentShare * amps);
        const auto slopeOfG = 1.0 + integrationStep * (diodePairConductance * h.cosh + leakConductance);
        // The reciprocal is worked out while g is, and serves the last step below as well.
        const auto reciprocalSlope = 1.0 / slopeOfG;
        const auto delta = g * reciprocalSlope;
        v -= std::clamp (delta, -largestNewtonStep, largestNewtonStep);

        if (std::abs (delta) < newtonTolerance)
            break;

        // Once the step is this small, the rest of the way to the root follows from the derivatives here:
        // the series of the inverse of g, to the fifth power of the step, lands within 1e-12 V of the root
        // that Newton's method would reach in up to three more steps and stop at.
        if (std::abs (delta) < finalNewtonStep && step + 3 < newtonSteps && e < largestExponent - 1.0)
        {
            // The derivatives of g over g' and their factorials: a2 = g'' / 2g', a3 = g''' / 6g', and so on.
            const auto a2 = integrationStep * inverseThermalVoltage2 / 2.0 * diodePair * reciprocalSlope;
            const auto a3 = integrationStep * inverseThermalVoltage3 / 6.0 * diodePairCurrent * h.cosh * reciprocalSlope;
            const auto a4 = a2 * (inverseThermalVoltage2 / 12.0);
            const auto a5 = a3 * (inverseThermalVoltage2 / 20.0);
            const auto a22 = a2 * a2;
            const auto c3 = 2.0 * a22 - a3;
            const auto c4 = 5.0 * a2 * (a22 - a3) + a4;
            const auto c5 = (14.0 * a22 - 21.0 * a3) * a22 + 6.0 * a2 * a4 + 3.0 * a3 * a3 - a5;
            const auto delta2 = delta * delta;
            v -= delta2 * ((a2 + c3 * delta) + delta2 * (c4 + c5 * delta));
            break;
        }
    }

    capacitorVoltage = v;

    const auto q = power + powerDecay * (detectorPower - power);
    const auto change = voltageToLog * (v - vStart);
    detectorPower = std::max (smallestPower, q * (std::abs (change) <= smallExponent ? smallExp (change) : std::exp (change)));
}

// The reduction the knee and the ratio ask for at a level over threshold.
[[gnu::always_inline]] inline float Limiter::reductionTarget (float overThreshold, float knee, float slopeNow) const noexcept
{
    const auto over = std::max (0.0f, overThreshold);
    auto level = over;

    // Switching the knee crossfades the two curves as the smoothed switch moves.
    if (knee >= 1e-4f)
        level = over + knee * (LimiterKnee::soft (*kneeTable, overThreshold) - over);

    return slopeNow * level;
}

// The gain reduction's glide towards the target; returns the new reduction.
[[gnu::always_inline]] inline float Limiter::stepReduction (float target) noexcept
{
    auto g = target + reductionSmoothing * (gainReductionDb - target);

    if (g < 1e-6f)
        g = 0.0f;

    gainReductionDb = g;
    return g;
}

namespace
{
// The peak stage's reduction for a pair whose larger magnitude is peak.
[[gnu::always_inline]] inline float requiredPeakReduction (float peak) noexcept
{
    return peak > Limiter::peakThreshold ? 20.0f * std::log10 (std::max (1e-6f, peak)) + 0.3f : 0.0f;
}

// The peak stage's gain for a held reduction above 0, on a pair whose larger magnitude is peak.
[[gnu::always_inline]] inline void applyPeakReduction (float& left, float& right, float holdDb, float peak) noexcept
{
    const auto gain = std::min (tenToThe (-0.05f * holdDb), Limiter::peakThreshold / std::max (1e-9f, peak));

    // peak * (ceiling / peak) can round one step above the ceiling; the ceiling is a promise.
    left = std::clamp (left * gain, -Limiter::peakThreshold, Limiter::peakThreshold);
    right = std::clamp (right * gain, -Limiter::peakThreshold, Limiter::peakThreshold);
}
} // namespace

// The peak stage's hold and release; returns the held reduction.
[[gnu::always_inline]] inline float Limiter::stepPeakHold (float required) noexcept
{
    if (required >= peakHoldDb)
    {
        peakHoldDb = required;
        holdCounter = holdSamples;
    }
    else if (holdCounter > 0)
    {
        --holdCounter;
    }
    else
    {
        peakHoldDb = required + peakRelease * (peakHoldDb - required);

        if (peakHoldDb < 1e-4f)
            peakHoldDb = 0.0f;
    }

    return peakHoldDb;
}

[[gnu::always_inline]] inline float Limiter::processPair (float& left, float& right) noexcept
{
    smoothParameters();
    stepRelease (detectorInput (left, right));
    levelOverDb = (float) decibelsOfPower (detectorPower) - thresholdSmoothed;

    float x[2] { softClip (left, inputKnee, inputRail), softClip (right, inputKnee, inputRail) };
    const auto g = stepReduction (reductionTarget (levelOverDb, softKneeSmoothed, slopeSmoothed));

    if (g > 0.0f)
    {
        if (g != appliedReductionDb)
        {
            appliedReductionDb = g;
            reductionGain = tenToThe (-0.05f * g);
        }

        x[0] *= reductionGain;
        x[1] *= reductionGain;
    }

    for (auto& sample : x)
        sample = softClip (sample, outputKnee, outputRail);

    const auto peak = std::max (std::abs (x[0]), std::abs (x[1]));

    if (stepPeakHold (requiredPeakReduction (peak)) > 0.0f)
        applyPeakReduction (x[0], x[1], peakHoldDb, peak);

    left = x[0];
    right = x[1];
    return g + peakHoldDb;
}

[[gnu::always_inline]] inline float Limiter::processStretch (float* left, float* right, int numSamples, float largest) noexcept
{
    float kneeNow[stretch], thresholdNow[stretch], slopeNow[stretch];
    double power[stretch];
    float target[stretch], reduction[stretch], gain[stretch], peak[stretch], required[stretch];

    // The parameter glides. Once a step leaves all three where they were, every later step does too.
    for (int i = 0; i < numSamples; ++i)
    {
        const auto kneeBefore = softKneeSmoothed;
        const auto thresholdBefore = thresholdSmoothed;
        const auto slopeBefore = slopeSmoothed;
        smoothParameters();
        kneeNow[i] = softKneeSmoothed;
        thresholdNow[i] = thresholdSmoothed;
        slopeNow[i] = slopeSmoothed;

        if (kneeBefore == softKneeSmoothed && thresholdBefore == thresholdSmoothed && slopeBefore == slopeSmoothed)
        {
            std::fill (kneeNow + i + 1, kneeNow + numSamples, softKneeSmoothed);
            std::fill (thresholdNow + i + 1, thresholdNow + numSamples, thresholdSmoothed);
            std::fill (slopeNow + i + 1, slopeNow + numSamples, slopeSmoothed);
            break;
        }
    }

    // The detector's high-pass, on the samples as they come in: the input clip is not in its path.
    for (int i = 0; i < numSamples; ++i)
        power[i] = detectorInput (left[i], right[i]);

    // The release network; the detector's power after each sample takes the place of its input power.
    for (int i = 0; i < numSamples; ++i)
    {
        stepRelease (power[i]);
        power[i] = detectorPower;
    }

    // The levels over threshold, then the knee's target for each, and the input clip.
    for (int i = 0; i < numSamples; ++i)
        target[i] = (float) decibelsOfPower (power[i]) - thresholdNow[i];

    levelOverDb = target[numSamples - 1];

    for (int i = 0; i < numSamples; ++i)
    {
        target[i] = reductionTarget (target[i], kneeNow[i], slopeNow[i]);
        left[i] = softClip (left[i], inputKnee, inputRail);
        right[i] = softClip (right[i], inputKnee, inputRail);
    }

    for (int i = 0; i < numSamples; ++i)
        reduction[i] = stepReduction (target[i]);

    // The reduction's gain, worked out afresh for every sample: the same gain process() keeps from the
    // last sample with that reduction.
    auto lastReduced = -1;

    for (int i = 0; i < numSamples; ++i)
    {
        if (reduction[i] > 0.0f)
        {
            gain[i] = tenToThe (-0.05f * reduction[i]);
            lastReduced = i;
        }
    }

    for (int i = 0; i < numSamples; ++i)
    {
        auto l = left[i];
        auto r = right[i];

        if (reduction[i] > 0.0f)
        {
            l *= gain[i];
            r *= gain[i];
        }

        l = softClip (l, outputKnee, outputRail);
        r = softClip (r, outputKnee, outputRail);
        left[i] = l;
        right[i] = r;
        peak[i] = std::max (std::abs (l), std::abs (r));
        required[i] = requiredPeakReduction (peak[i]);
    }

    if (lastReduced >= 0 && reduction[lastReduced] != appliedReductionDb)
    {
        appliedReductionDb = reduction[lastReduced];
        reductionGain = tenToThe (-0.05f * appliedReductionDb);
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const auto holdDb = stepPeakHold (required[i]);

        if (holdDb > 0.0f)
            applyPeakReduction (left[i], right[i], holdDb, peak[i]);

        largest = std::max (largest, reduction[i] + holdDb);
    }

    return largest;
}

float Limiter::process (float& left, float& right) noexcept
{
    return processPair (left, right);
}

float Limiter::processBlock (float* left, float* right, int numSamples) noexcept
{
    auto largest = 0.0f;

    for (int start = 0; start < numSamples; start += stretch)
        largest = processStretch (left + start, right + start, std::min (stretch, numSamples - start), largest);

    return largest;
}
} // namespace Voice
