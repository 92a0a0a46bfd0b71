#include "engine/Equaliser.h"

#include "engine/ParametricBand.h"

#include <cmath>

namespace Voice
{
namespace
{
constexpr double settingSeconds = 0.05;
constexpr double switchSeconds = 0.02;
// A frequency of 0 (a parameter missing from the build) would make the ramps NaN.
constexpr float lowestFrequency = 1.0f;

int stepsFor (double seconds, double sampleRate) noexcept
{
    return (int) std::floor (seconds * sampleRate);
}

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

void Equaliser::prepare (double sampleRate)
{
    rate = sampleRate;
    ready = false;
    // The band tables take a moment to build; that must not happen on the audio thread.
    ParametricBand::buildTables();
}

void Equaliser::reset() noexcept
{
    for (auto& cell : bandFilter)
        cell.clear();

    for (auto& cell : highPassFilter)
        cell.clear();
}

void Equaliser::setHighPass (float frequency) noexcept
{
    setCoefficientsOfPair (highPassFilter[0], highPassFilter[1], frequency, rate, highPassDamping);
}

void Equaliser::setBand (int band, float log2Frequency, float bandwidth, float gainDb) noexcept
{
    const auto [e0, e1] = ParametricBand::shapeFor (gainDb, bandwidth);
    const auto frequency = std::exp2 (log2Frequency);

    setCoefficientsOfPair (bandFilter[(size_t) (2 * band)], bandFilter[(size_t) (2 * band + 1)], frequency, rate, e1);
    bandMix[band] = e0 - e1;
}

void Equaliser::setParameters (const Settings& settings) noexcept
{
    const auto highPassFrequency = std::fmax (settings.highPassFrequency, lowestFrequency);
    const auto highPassOn = settings.highPass ? 1.0f : 0.0f;

    if (! ready)
    {
        highPassFrequencyRamp.reset (stepsFor (settingSeconds, rate));
        highPassFrequencyRamp.setCurrentAndTargetValue (highPassFrequency);
        highPassOnRamp.reset (stepsFor (switchSeconds, rate));
        highPassOnRamp.setCurrentAndTargetValue (highPassOn);
        setHighPass (highPassFrequency);
    }

    highPassFrequencyRamp.setTargetValue (highPassFrequency);
    highPassOnRamp.setTargetValue (highPassOn);

    for (int b = 0; b < 3; ++b)
    {
        const auto& band = settings.bands[b];
        const auto log2Frequency = std::log2 (std::fmax (band.frequency, lowestFrequency));
        auto& ramps = bandRamps[(size_t) b];

        if (! ready)
        {
            for (auto* ramp : { &ramps.log2Frequency, &ramps.bandwidth, &ramps.gainDb })
                ramp->reset (stepsFor (settingSeconds, rate));

            ramps.log2Frequency.setCurrentAndTargetValue (log2Frequency);
            ramps.bandwidth.setCurrentAndTargetValue (band.bandwidth);
            ramps.gainDb.setCurrentAndTargetValue (band.gainDb);
            setBand (b, log2Frequency, band.bandwidth, band.gainDb);
        }

        ramps.log2Frequency.setTargetValue (log2Frequency);
        ramps.bandwidth.setTargetValue (band.bandwidth);
        ramps.gainDb.setTargetValue (band.gainDb);
    }

    ready = true;
}

void Equaliser::process (float& left, float& right) noexcept
{
    if (! highPassOnRamp.isSmoothing() && highPassOnRamp.getTargetValue() <= 0.0f)
    {
        // Held cleared while off, so switching it on starts from silence.
        highPassFilter[0].clear();
        highPassFilter[1].clear();
    }
    else
    {
        if (highPassFrequencyRamp.isSmoothing())
            setHighPass (highPassFrequencyRamp.getNextValue());

        const auto r = highPassOnRamp.getNextValue();
        left += (highPassFilter[0].highPass (left) - left) * r;
        right += (highPassFilter[1].highPass (right) - right) * r;
    }

    for (int b = 0; b < 3; ++b)
    {
        auto& ramps = bandRamps[(size_t) b];

        if (ramps.isSmoothing())
            setBand (b, ramps.log2Frequency.getNextValue(), ramps.bandwidth.getNextValue(), ramps.gainDb.getNextValue());

        left += bandMix[b] * bandFilter[(size_t) (2 * b)].bandPass (left);
        right += bandMix[b] * bandFilter[(size_t) (2 * b + 1)].bandPass (right);
    }
}

float Equaliser::currentBandFrequency (int band) const noexcept
{
    return std::exp2 (bandRamps[(size_t) juce::jlimit (0, 2, band)].log2Frequency.getCurrentValue());
}
} // namespace Voice
