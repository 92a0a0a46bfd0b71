/*
 * Runs stereo samples through an optional high-pass and then three parametric bands in series;
 * each band adds its band-pass output back, scaled by a mix from ParametricBand::shapeFor.
 * setParameters snaps everything on its first call after prepare. Later calls only set ramp
 * targets, which process steps one sample at a time. While a ramp glides, filters are retuned
 * through tuning; on the step where it arrives, exact coefficients are set. processBlock takes the
 * per-sample route only while something glides, then runs a tight loop on local filter copies.
 */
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
    // At 48 kHz: 2400 steps for 0.05 s and 960 for 0.02 s.
    return (int) std::floor (seconds * sampleRate);
}
} // namespace

void Equaliser::prepare (double sampleRate)
{
    rate = sampleRate;
    tuning.prepare (sampleRate);
    // Makes the next setParameters snap instead of glide, since step counts depend on the new
    // rate.
    ready = false;
    bandGlideSteps = 0;
    // The band tables take a moment to build; that must not happen on the audio thread.
    ParametricBand::buildTables();
}

void Equaliser::reset() noexcept
{
    for (auto& pair : bandFilter)
        pair.clear();

    highPassFilter.clear();
}

void Equaliser::setHighPass (float frequency, bool settled) noexcept
{
    if (settled)
        highPassFilter.setCoefficients (frequency, rate, highPassDamping);
    else
        highPassFilter.retune (frequency, tuning, highPassDamping);
}

void Equaliser::setBand (int band, float log2Frequency, float bandwidth, float gainDb, bool settled) noexcept
{
    const auto [e0, e1] = ParametricBand::shapeFor (gainDb, bandwidth);
    // The band-pass output times bandMix is added to the input, and e1 also sets the filter's
    // damping.
    bandMix[band] = e0 - e1;
    bandDamping[band] = e1;
    tuneBand (band, log2Frequency, settled);
}

void Equaliser::tuneBand (int band, float log2Frequency, bool settled) noexcept
{
    const auto frequency = std::exp2 (log2Frequency);
    auto& pair = bandFilter[(size_t) band];

    if (settled)
        pair.setCoefficients (frequency, rate, bandDamping[band]);
    else
        pair.retune (frequency, tuning, bandDamping[band]);
}

void Equaliser::setParameters (const Settings& settings) noexcept
{
    const auto highPassFrequency = std::fmax (settings.highPassFrequency, lowestFrequency);
    const auto highPassOn = settings.highPass ? 1.0f : 0.0f;
    const auto settingSteps = stepsFor (settingSeconds, rate);

    if (! ready)
    {
        highPassFrequencyRamp.reset (settingSteps);
        highPassFrequencyRamp.setCurrentAndTargetValue (highPassFrequency);
        highPassOnRamp.reset (stepsFor (switchSeconds, rate));
        highPassOnRamp.setCurrentAndTargetValue (highPassOn);
        setHighPass (highPassFrequency, true);
    }

    highPassFrequencyRamp.setTargetValue (highPassFrequency);
    highPassOnRamp.setTargetValue (highPassOn);

    for (int b = 0; b < 3; ++b)
    {
        const auto& band = settings.bands[b];
        // Ramped in log2, so glides move evenly in octaves: 100 to 400 Hz passes 200 Hz halfway.
        const auto log2Frequency = std::log2 (std::fmax (band.frequency, lowestFrequency));
        auto& ramps = bandRamps[(size_t) b];

        if (! ready)
        {
            for (auto* ramp : { &ramps.log2Frequency, &ramps.bandwidth, &ramps.gainDb })
                ramp->reset (settingSteps);

            ramps.log2Frequency.setCurrentAndTargetValue (log2Frequency);
            ramps.bandwidth.setCurrentAndTargetValue (band.bandwidth);
            ramps.gainDb.setCurrentAndTargetValue (band.gainDb);
            setBand (b, log2Frequency, band.bandwidth, band.gainDb, true);
        }

        ramps.log2Frequency.setTargetValue (log2Frequency);
        ramps.bandwidth.setTargetValue (band.bandwidth);
        ramps.gainDb.setTargetValue (band.gainDb);

        // A ramp that has just been given a new target has the most steps to go.
        if (ramps.isSmoothing())
            bandGlideSteps = settingSteps;
    }

    ready = true;
}

void Equaliser::stepBandRamps() noexcept
{
    // Counts down with the ramps; at zero, process stops calling this.
    --bandGlideSteps;

    for (int b = 0; b < 3; ++b)
    {
        auto& ramps = bandRamps[(size_t) b];

        // A change in bandwidth or gain needs shapeFor again; a frequency-only glide keeps the
        // shape and just retunes.
        if (ramps.bandwidth.isSmoothing() || ramps.gainDb.isSmoothing())
        {
            const auto log2Frequency = ramps.log2Frequency.getNextValue();
            const auto bandwidth = ramps.bandwidth.getNextValue();
            const auto gainDb = ramps.gainDb.getNextValue();
            // The step where all three ramps arrive is passed as settled, giving exact
            // coefficients.
            setBand (b, log2Frequency, bandwidth, gainDb, ! ramps.isSmoothing());
        }
        else if (ramps.log2Frequency.isSmoothing())
        {
            // The band's shape stands still: only the tuning follows the frequency.
            const auto log2Frequency = ramps.log2Frequency.getNextValue();
            tuneBand (b, log2Frequency, ! ramps.log2Frequency.isSmoothing());
        }
    }
}

void Equaliser::process (float& left, float& right) noexcept
{
    StereoLanes x { left, right };

    if (! highPassOnRamp.isSmoothing() && highPassOnRamp.getTargetValue() <= 0.0f)
    {
        // Held cleared while off, so switching it on starts from silence.
        highPassFilter.clear();
    }
    else
    {
        if (highPassFrequencyRamp.isSmoothing())
        {
            const auto f = highPassFrequencyRamp.getNextValue();
            setHighPass (f, ! highPassFrequencyRamp.isSmoothing());
        }

        // Over 20 ms the on ramp crossfades dry (0) and high-passed (1) signal.
        const auto on = highPassOnRamp.getNextValue();
        x += (highPassFilter.highPass (x) - x) * on;
    }

    if (bandGlideSteps > 0)
        stepBandRamps();

    for (int b = 0; b < 3; ++b)
        x += bandMix[b] * bandFilter[(size_t) b].bandPass (x);

    left = x[0];
    right = x[1];
}

float Equaliser::currentBandFrequency (int band) const noexcept
{
    // The band index is clamped to 0..2.
    return std::exp2 (bandRamps[(size_t) juce::jlimit (0, 2, band)].log2Frequency.getCurrentValue());
}

void Equaliser::processBlock (float* left, float* right, int numSamples) noexcept
{
    int i = 0;

    // Glides and the high-pass switch take the pair-by-pair route until they have arrived.
    for (; i < numSamples && (bandGlideSteps > 0 || highPassFrequencyRamp.isSmoothing() || highPassOnRamp.isSmoothing()); ++i)
        process (left[i], right[i]);

    if (i == numSamples)
        return;

    // Settled: process() with its per-sample checks answered once, and the filter states in locals
    // that the sample buffers cannot alias.
    const auto highPassOn = highPassOnRamp.getTargetValue() > 0.0f;
    const auto on = highPassOnRamp.getTargetValue();

    if (! highPassOn)
        highPassFilter.clear();

    // Copies are worked on, then stored back after the loop, so states carry into the next block.
    auto highPass = highPassFilter;
    auto band0 = bandFilter[0];
    auto band1 = bandFilter[1];
    auto band2 = bandFilter[2];
    const auto mix0 = bandMix[0], mix1 = bandMix[1], mix2 = bandMix[2];

    if (highPassOn)
    {
        for (; i < numSamples; ++i)
        {
            StereoLanes x { left[i], right[i] };
            x += (highPass.highPass (x) - x) * on;
            x += mix0 * band0.bandPass (x);
            x += mix1 * band1.bandPass (x);
            x += mix2 * band2.bandPass (x);
            left[i] = x[0];
            right[i] = x[1];
        }
    }
    else
    {
        for (; i < numSamples; ++i)
        {
            StereoLanes x { left[i], right[i] };
            x += mix0 * band0.bandPass (x);
            x += mix1 * band1.bandPass (x);
            x += mix2 * band2.bandPass (x);
            left[i] = x[0];
            right[i] = x[1];
        }
    }

    highPassFilter = highPass;
    bandFilter[0] = band0;
    bandFilter[1] = band1;
    bandFilter[2] = band2;
}
} // namespace Voice
