#include "engine/DeEsser.h"

#include <algorithm>
#include <cmath>

namespace Voice
{
namespace
{
constexpr double rampSeconds = 0.05;
// Averaging time of the top end's power.
constexpr double detectSeconds = 0.035;
// A frequency of 0 (a parameter missing from the build) would turn the multiplicative ramp into NaN.
constexpr float lowestFrequency = 1.0f;
// Floor of the measured power: silence reads as -120 dB.
constexpr float powerFloor = 1.0e-12f;

// Both channels' cells share one set of coefficients: the tangent is worked out once and copied,
// each cell keeping its own states.
void setCoefficientsOfPair (Svf& first, Svf& second, double frequency, double sampleRate, float damping) noexcept
{
    first.setCoefficients (frequency, sampleRate, damping);
    const auto ic1eq = second.ic1eq;
    const auto ic2eq = second.ic2eq;
    second = first;
    second.ic1eq = ic1eq;
    second.ic2eq = ic2eq;
}
} // namespace

void DeEsser::prepare (double sampleRate)
{
    rate = sampleRate;
    detectCoefficient = (float) std::exp (-1.0 / (detectSeconds * sampleRate));
    splitFrequency.reset (sampleRate, rampSeconds);
    reset();
    ready = false;
}

void DeEsser::reset() noexcept
{
    for (auto& cell : split)
        cell.clear();

    level[0] = 0.0f;
    level[1] = 0.0f;
}

void DeEsser::setSplit (float frequency) noexcept
{
    setCoefficientsOfPair (split[0], split[1], frequency, rate, splitDamping);
}

void DeEsser::setParameters (float frequency, float newThresholdDb) noexcept
{
    const auto f = std::fmax (frequency, lowestFrequency);
    thresholdDb = newThresholdDb;

    if (! ready)
    {
        splitFrequency.setCurrentAndTargetValue (f);
        setSplit (f);
        ready = true;
    }

    splitFrequency.setTargetValue (f);
}

float DeEsser::process (float& left, float& right, float& bandLeft, float& bandRight) noexcept
{
    if (splitFrequency.isSmoothing())
        setSplit (splitFrequency.getNextValue());

    bandLeft = left - split[0].lowPass (left);
    bandRight = right - split[1].lowPass (right);

    const auto powerLeft = bandLeft * bandLeft;
    const auto powerRight = bandRight * bandRight;
    level[0] = powerLeft + (level[0] - powerLeft) * detectCoefficient;
    level[1] = powerRight + (level[1] - powerRight) * detectCoefficient;

    const auto levelDb = 10.0f * std::log10 (std::max (powerFloor, std::max (level[0], level[1])));
    const auto reduction = std::min (maximumReductionDb, std::max (0.0f, levelDb - thresholdDb) * reductionSlope);

    if (reduction > 0.0f)
    {
        const auto cut = 1.0f - std::pow (10.0f, -0.05f * reduction);
        left -= cut * bandLeft;
        right -= cut * bandRight;
    }

    return reduction;
}

float DeEsser::currentSplitFrequency() const noexcept
{
    return std::fmin (splitFrequency.getCurrentValue(), (float) (0.45 * rate));
}
} // namespace Voice
