#include "engine/tone/Equaliser.h"

#include "engine/tone/ParametricBand.h"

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
} // namespace

void Equaliser::prepare (double sampleRate)
{
    rate = sampleRate;
    tuning.prepare (sampleRate);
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
    --bandGlideSteps;

    for (int b = 0; b < 3; ++b)
    {
        auto& ramps = bandRamps[(size_t) b];

        if (ramps.bandwidth.isSmoothing() || ramps.gainDb.isSmoothing())
        {
            const auto log2Frequency = ramps.log2Frequency.getNextValue();
            const auto bandwidth = ramps.bandwidth.getNextValue();
            const auto gainDb = ramps.gainDb.getNextValue();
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
    processPair (left, right);
}

forcedinline void Equaliser::processPair (float& left, float& right) noexcept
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
    return std::exp2 (bandRamps[(size_t) juce::jlimit (0, 2, band)].log2Frequency.getCurrentValue());
}

void Equaliser::processBlock (float* left, float* right, int numSamples) noexcept
{
    int i = 0;

    // Glides and the high-pass switch take the pair-by-pair route until they have arrived.
    for (; i < numSamples && (bandGlideSteps > 0 || highPassFrequencyRamp.isSmoothing() || highPassOnRamp.isSmoothing()); ++i)
        processPair (left[i], right[i]);

    if (i == numSamples)
        return;

    runSettled (left + i, right + i, numSamples - i);
}

namespace
{
using Quad = float __attribute__ ((vector_size (16)));
using QuadMask = int __attribute__ ((vector_size (16)));

Quad quadOf (StereoLanes low, StereoLanes high) noexcept
{
    return Quad { low[0], low[1], high[0], high[1] };
}

Quad select (QuadMask mask, Quad yes, Quad no) noexcept
{
    return (Quad) (((QuadMask) yes & mask) | ((QuadMask) no & ~mask));
}

QuadMask maskOf (bool low, bool high) noexcept
{
    return QuadMask { -(int) low, -(int) low, -(int) high, -(int) high };
}

// One step of two stereo Svf cells side by side, each lane with exactly Svf's arithmetic.
struct CellQuad
{
    Quad a1, a2, a3, ic1, ic2;

    Quad step (Quad x, Quad& lp) noexcept
    {
        const auto d = x - ic2;
        const auto bp = a1 * ic1 + a2 * d;
        lp = ic2 + a2 * ic1 + a3 * d;
        ic1 = 2.0f * bp - ic1;
        ic2 = 2.0f * lp - ic2;
        return bp;
    }
};
} // namespace

void Equaliser::runSettled (float* left, float* right, int numSamples) noexcept
{
    // The four cells (high-pass, then the three bands) are in series within a sample, so they are
    // staggered: at step t cell c works on sample t - 2c, and all four step together in two quads
    // of lanes, each lane doing what process() does for its cell and channel. A cell takes what the
    // one before it gave two steps earlier, so consecutive steps do not wait for each other. Steps
    // where a cell has no sample leave its state alone.
    constexpr int lag = 2;
    constexpr int fill = 3 * lag;
    const auto on = highPassOnRamp.getTargetValue();
    const auto highPassOn = on > 0.0f;
    auto& hp = highPassFilter;
    auto& bands = bandFilter;
    CellQuad cellsA { quadOf (hp.a1, bands[0].a1), quadOf (hp.a2, bands[0].a2), quadOf (hp.a3, bands[0].a3),
                      quadOf (hp.ic1eq, bands[0].ic1eq), quadOf (hp.ic2eq, bands[0].ic2eq) };
    CellQuad cellsB { quadOf (bands[1].a1, bands[2].a1), quadOf (bands[1].a2, bands[2].a2), quadOf (bands[1].a3, bands[2].a3),
                      quadOf (bands[1].ic1eq, bands[2].ic1eq), quadOf (bands[1].ic2eq, bands[2].ic2eq) };
    const Quad k { hp.k[0], hp.k[1], 0.0f, 0.0f };
    const Quad onLanes { on, on, 0.0f, 0.0f };
    const Quad mixA { 0.0f, 0.0f, bandMix[0], bandMix[0] };
    const Quad mixB { bandMix[1], bandMix[1], bandMix[2], bandMix[2] };
    const auto highPassLanes = maskOf (true, false);
    // What the quads gave one and two steps ago.
    Quad outA1 {}, outA2 {}, outB1 {}, outB2 {};

    const auto step = [&] (int t, bool edge)
    {
        const auto sample = t < numSamples ? Quad { left[t], right[t], outA2[0], outA2[1] } : Quad { 0.0f, 0.0f, outA2[0], outA2[1] };
        const Quad inB { outA2[2], outA2[3], outB2[0], outB2[1] };
        const auto keptA = cellsA;
        const auto keptB = cellsB;

        Quad lp;
        const auto bpA = cellsA.step (sample, lp);
        const auto highPassed = sample + ((sample - k * bpA - lp) - sample) * onLanes;
        const auto outA = select (highPassLanes, highPassOn ? highPassed : sample, sample + mixA * bpA);
        const auto outB = inB + mixB * cellsB.step (inB, lp);

        if (edge)
        {
            const auto has = [t, numSamples] (int cell) { return t - lag * cell >= 0 && t - lag * cell < numSamples; };
            const auto activeA = maskOf (has (0), has (1));
            const auto activeB = maskOf (has (2), has (3));
            cellsA.ic1 = select (activeA, cellsA.ic1, keptA.ic1);
            cellsA.ic2 = select (activeA, cellsA.ic2, keptA.ic2);
            cellsB.ic1 = select (activeB, cellsB.ic1, keptB.ic1);
            cellsB.ic2 = select (activeB, cellsB.ic2, keptB.ic2);
        }

        if (t >= fill && t - fill < numSamples)
        {
            left[t - fill] = outB[2];
            right[t - fill] = outB[3];
        }

        outA2 = outA1;
        outA1 = outA;
        outB2 = outB1;
        outB1 = outB;
    };

    int t = 0;

    for (; t < fill; ++t)
        step (t, true);

    for (; t < numSamples; ++t)
        step (t, false);

    for (; t < numSamples + fill; ++t)
        step (t, true);

    hp.ic1eq = StereoLanes { cellsA.ic1[0], cellsA.ic1[1] };
    hp.ic2eq = StereoLanes { cellsA.ic2[0], cellsA.ic2[1] };
    bands[0].ic1eq = StereoLanes { cellsA.ic1[2], cellsA.ic1[3] };
    bands[0].ic2eq = StereoLanes { cellsA.ic2[2], cellsA.ic2[3] };
    bands[1].ic1eq = StereoLanes { cellsB.ic1[0], cellsB.ic1[1] };
    bands[1].ic2eq = StereoLanes { cellsB.ic2[0], cellsB.ic2[1] };
    bands[2].ic1eq = StereoLanes { cellsB.ic1[2], cellsB.ic1[3] };
    bands[2].ic2eq = StereoLanes { cellsB.ic2[2], cellsB.ic2[3] };

    // Held cleared while off, as process() holds it.
    if (! highPassOn)
        hp.clear();
}

} // namespace Voice
