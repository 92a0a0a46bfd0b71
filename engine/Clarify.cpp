/*
 * A dynamic low-mid cut for voice, taken sample by sample. Each sample is measured in four bands,
 * each two cascaded band-pass sections per channel, and in a 1 to 4 kHz presence reference. A gate
 * on smoothed power decides whether the sample is voiced, and only voiced samples feed the slow
 * band averages. Every 32 samples updateCutTargets sets a cut depth per band from how far the band
 * stands above the reference, weighted by amount and pitch. The cuts are then smoothed and applied
 * as bells. prepare must run before process; the meters go to zero once the hold after the last
 * voiced sample runs out.
 */
#include "engine/Clarify.h"

#include <algorithm>
#include <cmath>

namespace Voice
{
namespace
{
constexpr double bandFrequency[Clarify::numBands] { 170.0, 250.0, 370.0, 550.0 };
// Q 1.6 for the analysis bands and the cut bells.
constexpr float bandDamping = 0.625f;
constexpr double referenceHighPassFrequency = 1000.0;
constexpr double referenceLowPassFrequency = 4000.0;
// Fourth-order high-pass from two sections, second-order low-pass.
constexpr float referenceHighPassDamping[2] { 1.0f / 0.5412f, 1.0f / 1.3066f };
constexpr float referenceLowPassDamping = 1.0f / 0.7071f;

// How far, in dB per hertz, each band may stand above the presence region before it is cut,
// and how strongly the excess is cut.
constexpr float allowance[Clarify::numBands] { 21.7f, 18.3f, 16.1f, 13.8f };
constexpr float cutStrength[Clarify::numBands] { 1.2f, 1.4f, 1.4f, 1.3f };
constexpr float maxCut = 9.0f;

// Time constants, seconds: band averages, cut smoothing, the gate's power and its peak release.
constexpr double averageSeconds = 1.5;
constexpr double cutSeconds = 0.4;
constexpr double fastSeconds = 0.02;
constexpr double peakSeconds = 3.0;
constexpr double holdSeconds = 0.25;
// Voice needed before any cut: a short burst says little about the voice's balance.
constexpr double minimumVoicedSeconds = 0.2;
constexpr int analysisInterval = 32;

// Pitch weighting: a band at or below 1.15 f0 holds the fundamental and is spared; from 1.6 f0
// it is cut fully.
constexpr float spareRatio = 1.15f;
constexpr float weightSpan = 0.45f;

constexpr float energyFloor = 1.0e-14f;
constexpr float referenceFloor = 1.0e-12f;
constexpr float cutFloor = 1.0e-4f;

float coefficientFor (double seconds, double sampleRate) noexcept
{
    // A one-pole coefficient, e.g. 0.4 s at 48 kHz gives exp (-1/19200) ≈ 0.999948.
    return (float) std::exp (-1.0 / (seconds * sampleRate));
}
} // namespace

void Clarify::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    averageCoefficient = coefficientFor (averageSeconds, sampleRate);
    cutCoefficient = coefficientFor (cutSeconds, sampleRate);
    fastCoefficient = coefficientFor (fastSeconds, sampleRate);
    peakCoefficient = coefficientFor (peakSeconds, sampleRate);
    // 0.25 s is 12000 samples at 48 kHz; a non-finite or non-positive rate gives 0, which keeps
    // the meters at zero.
    holdLength = std::isfinite (sampleRate) && sampleRate > 0.0 ? (int) (holdSeconds * sampleRate) : 0;

    for (int band = 0; band < numBands; ++band)
    {
        // Four cells per band: band*4 + channel holds the first section and band*4 + 2 + channel
        // the second, the layout process reads them by.
        for (int cell = 0; cell < 4; ++cell)
            analysis[band * 4 + cell].setCoefficients (bandFrequency[band], sampleRate, bandDamping);

        for (int channel = 0; channel < 2; ++channel)
            cutFilters[band * 2 + channel].setCoefficients (bandFrequency[band], sampleRate, bandDamping);
    }

    for (int channel = 0; channel < 2; ++channel)
    {
        referenceHighPass[channel].setCoefficients (referenceHighPassFrequency, sampleRate, referenceHighPassDamping[0]);
        // Indices 0 and 1 hold each channel's first high-pass section, 2 and 3 its second.
        referenceHighPass[2 + channel].setCoefficients (referenceHighPassFrequency, sampleRate, referenceHighPassDamping[1]);
        referenceLowPass[channel].setCoefficients (referenceLowPassFrequency, sampleRate, referenceLowPassDamping);
    }

    pitchTracker.prepare (sampleRate);
    reset();

    std::fill (std::begin (bandEnergy), std::end (bandEnergy), 0.0f);
    std::fill (std::begin (cutTarget), std::end (cutTarget), 0.0f);
    std::fill (std::begin (cut), std::end (cut), 0.0f);
    referenceEnergy = 0.0f;
    fastPower = 0.0f;
    peakPower = 0.0f;
    voicedSamples = 0.0f;
    analysisCountdown = 0;
    // Starting with the hold already run out keeps the meters at zero until voice arrives.
    holdCounter = holdLength;
}

void Clarify::reset() noexcept
{
    for (auto& cell : analysis)
        cell.clear();

    for (auto& cell : cutFilters)
        cell.clear();

    for (auto& cell : referenceHighPass)
        cell.clear();

    for (auto& cell : referenceLowPass)
        cell.clear();

    pitchTracker.reset();
}

void Clarify::setAmount (float percent) noexcept
{
    // 0 to 100 % maps to 0 to 1, e.g. 50 gives 0.5; anything outside is clamped.
    amount = juce::jlimit (0.0f, 1.0f, percent * 0.01f);
}

void Clarify::process (juce::AudioBuffer<float>& buffer, int channels, int numSamples) noexcept
{
    channels = juce::jmin (channels, buffer.getNumChannels(), 2);
    numSamples = juce::jmin (numSamples, buffer.getNumSamples());

    if (channels <= 0 || numSamples <= 0)
        return;

    auto* left = buffer.getWritePointer (0);
    auto* right = channels > 1 ? buffer.getWritePointer (1) : nullptr;

    for (int i = 0; i < numSamples; ++i)
    {
        // With one channel, both analysis paths take the left sample, so the means equal its power
        // and only left is written back.
        const float x[2] { left[i], right != nullptr ? right[i] : left[i] };

        // The mean of the two channels' powers in each band and in the reference.
        float bandPower[numBands] {};
        auto referencePower = 0.0f;

        for (int c = 0; c < 2; ++c)
        {
            for (int band = 0; band < numBands; ++band)
            {
                auto& first = analysis[band * 4 + c];
                auto& second = analysis[band * 4 + 2 + c];
                // Each section is scaled by its k to unity peak gain; cascading the two narrows
                // the band.
                const auto b = second.bandPass (first.bandPass (x[c]) * first.k) * second.k;
                bandPower[band] += 0.5f * b * b;
            }

            const auto highPassed = referenceHighPass[2 + c].highPass (referenceHighPass[c].highPass (x[c]));
            const auto r = referenceLowPass[c].lowPass (highPassed);
            referencePower += 0.5f * r * r;
        }

        const auto power = 0.5f * (x[0] * x[0] + x[1] * x[1]);
        fastPower = power + (fastPower - power) * fastCoefficient;
        // The peak jumps up with the fast power and decays over 3 s, so the relative gate keeps
        // quiet tails after loud speech from counting as voice.
        peakPower = juce::jmax (peakPower * peakCoefficient, fastPower);
        const auto voiced = fastPower > gateAbsolute && fastPower > peakPower * gateRelative;

        if (voiced)
        {
            // The averages move only while voiced, so pauses neither dilute nor decay them.
            for (int band = 0; band < numBands; ++band)
                bandEnergy[band] = bandPower[band] + (bandEnergy[band] - bandPower[band]) * averageCoefficient;

            referenceEnergy = referencePower + (referenceEnergy - referencePower) * averageCoefficient;
            voicedSamples += 1.0f;
            holdCounter = 0;
        }
        else if (holdCounter < holdLength)
        {
            ++holdCounter;
        }

        pitchTracker.process (0.5f * (x[0] + x[1]), voiced);

        // The countdown starts at 0, so the first sample after prepare already computes targets.
        if (analysisCountdown <= 1)
        {
            analysisCountdown = analysisInterval;
            updateCutTargets();
        }
        else
        {
            --analysisCountdown;
        }

        float y[2] { x[0], x[1] };

        for (int band = 0; band < numBands; ++band)
        {
            cut[band] = cutTarget[band] + (cut[band] - cutTarget[band]) * cutCoefficient;
            auto* cells = cutFilters + band * 2;

            // Below the floor the bell is not applied, but the cells are still fed the sample
            // through process().
            if (cut[band] >= cutFloor)
            {
                // A bell of depth 10^(-cut/20): the band-pass at unity peak gain, partly subtracted.
                const auto depth = 1.0f - std::pow (10.0f, -0.05f * cut[band]);

                for (int c = 0; c < 2; ++c)
                    y[c] -= depth * cells[c].k * cells[c].bandPass (y[c]);
            }
            else
            {
                for (int c = 0; c < 2; ++c)
                    cells[c].process (y[c]);
            }
        }

        left[i] = y[0];

        if (right != nullptr)
            right[i] = y[1];
    }

    recoverFromOverflow();
}

void Clarify::updateCutTargets() noexcept
{
    // voicedSamples counts all voiced samples since prepare, e.g. 9600 at 48 kHz must pass before
    // any cut.
    if ((double) voicedSamples < minimumVoicedSeconds * sampleRate || referenceEnergy <= referenceFloor)
    {
        std::fill (std::begin (cutTarget), std::end (cutTarget), 0.0f);
        return;
    }

    const auto referenceLevel = 10.0f * std::log10 (referenceEnergy * referenceScale);
    const auto pitchKnown = pitchTracker.hasPitch();
    const auto pitch = pitchTracker.pitchHz();

    for (int band = 0; band < numBands; ++band)
    {
        // The floor keeps the logarithm finite for a silent band.
        const auto level = 10.0f * std::log10 (juce::jmax (energyFloor, bandEnergy[band]) * bandScale[band]);
        const auto excess = level - referenceLevel - allowance[band];
        // For example at 200 Hz: 170 / 200 = 0.85 gives weight 0 (spared), 250 Hz gives (1.25 -
        // 1.15) / 0.45 ≈ 0.22, and 370 Hz gives more than 1, clamped to 1.
        const auto weight = pitchKnown ? juce::jlimit (0.0f, 1.0f, ((float) bandFrequency[band] / pitch - spareRatio) / weightSpan)
                                       : 1.0f;
        // For example an excess of 3 dB with amount 1, weight 1 and strength 1.4 gives 4.2 dB; the
        // result never exceeds 9 dB.
        cutTarget[band] = juce::jmin (maxCut, juce::jmax (0.0f, excess) * amount * weight * cutStrength[band]);
    }
}

// Input far beyond full scale can overflow a power or a filter state; the analysis then starts
// over rather than staying broken.
void Clarify::recoverFromOverflow() noexcept
{
    // A single NaN or infinity anywhere makes the sum non-finite, so one test covers every state.
    auto sum = fastPower + peakPower + referenceEnergy;

    for (int band = 0; band < numBands; ++band)
        sum += bandEnergy[band] + cut[band];

    const auto addStates = [&sum] (const auto& cells)
    {
        for (const auto& cell : cells)
            sum += cell.ic1eq + cell.ic2eq;
    };

    addStates (analysis);
    addStates (cutFilters);
    addStates (referenceHighPass);
    addStates (referenceLowPass);

    if (std::isfinite (sum) && pitchTracker.isFinite())
        return;

    // voicedSamples and holdCounter are kept; with the reference at 0, every target stays 0 until
    // the averages build up again.
    reset();
    std::fill (std::begin (bandEnergy), std::end (bandEnergy), 0.0f);
    std::fill (std::begin (cutTarget), std::end (cutTarget), 0.0f);
    std::fill (std::begin (cut), std::end (cut), 0.0f);
    referenceEnergy = 0.0f;
    fastPower = 0.0f;
    peakPower = 0.0f;
}

float Clarify::cutMeter() const noexcept
{
    // Zero once holdLength samples have passed without voice.
    if (holdCounter >= holdLength)
        return 0.0f;

    return *std::max_element (std::begin (cut), std::end (cut));
}

std::array<float, Clarify::numBands> Clarify::viewCuts() const noexcept
{
    if (holdCounter >= holdLength)
        return {};

    return { cut[0], cut[1], cut[2], cut[3] };
}
} // namespace Voice
