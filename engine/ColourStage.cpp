/*
 * Saturates stereo audio: each chunk is upsampled 4x, shaped by a blend of the tube and
 * solid-state curves at the drive gain, downsampled and DC-blocked. It is then mixed with a copy
 * of the input delayed by the oversampler's latency, so both paths line up. Per-sample weights and
 * drive gains are first written into vectors sized in prepare, which must run before process. When
 * both weights stay at zero, only the delay and railClip are applied. followInput keeps the shared
 * delay lines current while the stage is skipped.
 */
#include "engine/ColourStage.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Voice
{
namespace
{
constexpr double weightSeconds = 0.03;
constexpr double driveSeconds = 0.05;
// Corner of the DC blocker on the saturated path, Hz.
constexpr double dcBlockerFrequency = 8.0;
// Two 2x stages.
constexpr size_t oversamplingOrder = 2;
// Must equal 2 to the power oversamplingOrder: processChunk maps upsampled index j back to input
// sample j / 4.
constexpr int oversamplingFactor = 4;

struct Rail
{
    // width is ceiling minus knee, so knee + width * tanh(...) approaches the ceiling but never
    // reaches it.
    float knee, ceiling, width;
};

const Rail& rail() noexcept
{
    // -1.2 dBFS and -0.2 dBFS.
    static const Rail values { 0.87096351f, 0.97723716f, 0.97723716f - 0.87096351f };
    return values;
}

// tanh through one exponential: the library's tanhf is the larger part of the stage's cost at
// four times the sample rate; this form stays within about 1e-7 of it.
float fastTanh (float x) noexcept
{
    // tanh|x| = 1 - 2 / (e^(2|x|) + 1); when the exponential overflows to infinity this gives
    // exactly 1 rather than NaN.
    const auto t = 1.0f - 2.0f / (std::exp (2.0f * std::abs (x)) + 1.0f);
    return std::copysign (t, x);
}

struct TubeShape
{
    float tanhBias, scale;
};

const TubeShape& tubeShape() noexcept
{
    // The bias comes from the same tanh as the curve, so that the curve passes exactly through zero.
    static const TubeShape values = []
    {
        // bias = tanh(0.3) ≈ 0.291, and scale ≈ 1.093 is the reciprocal of tanh's slope at 0.3, so
        // tubeCurve has slope 1 at zero.
        const auto bias = fastTanh (0.3f);
        return TubeShape { bias, 1.0f / (1.0f - bias * bias) };
    }();

    return values;
}

// Drive 0..100 % maps to -6..+18 dB into the curves.
float driveToGain (float drive) noexcept
{
    // drive 0 gives 10^-0.3 ≈ 0.50 (-6 dB), 25 gives 1, and 100 gives about 7.94 (+18 dB).
    return std::pow (10.0f, 0.05f * (0.24f * drive - 6.0f));
}
} // namespace

float railClip (float x) noexcept
{
    const auto& r = rail();
    const auto magnitude = std::abs (x);

    if (magnitude <= r.knee)
        return x;

    // A NaN would otherwise leave the stage as it came.
    if (! (magnitude < std::numeric_limits<float>::infinity()))
        return x != x ? 0.0f : std::copysign (r.ceiling, x);

    // The slope is 1 at the knee, so the bend has no corner. Example: x = 1.0 gives (1 - 0.871) /
    // 0.106 ≈ 1.21, tanh ≈ 0.838, output ≈ 0.960.
    return std::copysign (r.knee + r.width * std::tanh ((magnitude - r.knee) / r.width), x);
}

float ColourStage::tubeCurve (float x) noexcept
{
    const auto& shape = tubeShape();
    return (fastTanh (x + 0.3f) - shape.tanhBias) * shape.scale;
}

float ColourStage::solidCurve (float x) noexcept
{
    // x = 1 gives 1 / cbrt(2) ≈ 0.794; large |x| tends to ±1.
    return x / std::cbrt (1.0f + std::abs (x * x * x));
}

void ColourStage::prepare (double newSampleRate, int blockSize)
{
    sampleRate = newSampleRate;
    // Kept at least 1 so the chunk loop in process always advances.
    capacity = juce::jmax (1, blockSize);

    // Built once, before audio runs.
    juce::ignoreUnused (rail(), tubeShape());

    // Two channels, two 2x stages (4x overall), max quality, no integer-latency rounding inside
    // the oversampler.
    oversampler = std::make_unique<juce::dsp::Oversampling<float>> (2, oversamplingOrder,
                                                                     juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR,
                                                                     true, false);
    oversampler->initProcessing ((size_t) capacity);

    // Clamped to the delay line length of 16.
    latency = juce::jlimit (0, maxLatency, juce::roundToInt (oversampler->getLatencyInSamples()));

    // What is in the delay lines belongs to the audio before this preparation.
    std::fill (&delayLines[0][0], &delayLines[0][0] + 2 * maxLatency, 0.0f);
    std::fill (std::begin (delayIndex), std::end (delayIndex), 0);

    cleanBuffer.setSize (2, capacity, false, false, true);
    tubeWeights.assign ((size_t) capacity, 0.0f);
    solidWeights.assign ((size_t) capacity, 0.0f);
    driveGains.assign ((size_t) capacity, 0.0f);

    tubeWeight.reset (sampleRate, weightSeconds);
    solidWeight.reset (sampleRate, weightSeconds);
    drive.reset (sampleRate, driveSeconds);
    // -1 lies outside 0..100, so the first sample always recomputes the drive gain.
    lastDrive = -1.0f;

    // Pole of the one-pole DC blocker; at 48 kHz it is e^(-2π·8/48000) ≈ 0.99895.
    dcCoefficient = (float) std::exp (-juce::MathConstants<double>::twoPi * dcBlockerFrequency / sampleRate);
    oversampler->reset();
    std::fill (std::begin (dcIn), std::end (dcIn), 0.0f);
    std::fill (std::begin (dcOut), std::end (dcOut), 0.0f);
    saturating = false;
}

void ColourStage::reset() noexcept
{
    if (oversampler != nullptr)
        oversampler->reset();

    std::fill (std::begin (dcIn), std::end (dcIn), 0.0f);
    std::fill (std::begin (dcOut), std::end (dcOut), 0.0f);
    saturating = false;
}

void ColourStage::setParameters (int colour, float driveAmount) noexcept
{
    // Any colour other than tube or solidState sets both targets to 0, which is the clean path.
    tubeWeight.setTargetValue (colour == tube ? 1.0f : 0.0f);
    solidWeight.setTargetValue (colour == solidState ? 1.0f : 0.0f);
    drive.setTargetValue (driveAmount);
}

void ColourStage::settle() noexcept
{
    tubeWeight.setCurrentAndTargetValue (tubeWeight.getTargetValue());
    solidWeight.setCurrentAndTargetValue (solidWeight.getTargetValue());
    drive.setCurrentAndTargetValue (drive.getTargetValue());
}

void ColourStage::process (juce::AudioBuffer<float>& buffer, int channels, int numSamples) noexcept
{
    // At most two channels: the delay lines and DC states hold two.
    channels = juce::jmin (channels, buffer.getNumChannels(), 2);
    numSamples = juce::jmin (numSamples, buffer.getNumSamples());

    if (oversampler == nullptr || channels <= 0 || numSamples <= 0)
        return;

    // The per-sample arrays and the oversampler hold one prepared block; longer input goes in turns.
    for (int start = 0; start < numSamples; start += capacity)
    {
        float* chunk[2] {};

        for (int c = 0; c < channels; ++c)
            chunk[c] = buffer.getWritePointer (c, start);

        processChunk (chunk, channels, juce::jmin (capacity, numSamples - start));
    }
}

void ColourStage::followInput (const juce::AudioBuffer<float>& buffer, int channels, int numSamples) noexcept
{
    channels = juce::jmin (channels, buffer.getNumChannels(), 2);
    numSamples = juce::jmin (numSamples, buffer.getNumSamples());

    if (latency == 0)
        return;

    for (int c = 0; c < channels; ++c)
    {
        const auto* samples = buffer.getReadPointer (c);
        auto& index = delayIndex[c];

        // Only the last L samples can ever come out again.
        for (int i = juce::jmax (0, numSamples - latency); i < numSamples; ++i)
        {
            delayLines[c][index] = samples[i];
            index = index + 1 == latency ? 0 : index + 1;
        }
    }
}

void ColourStage::processChunk (float* const* channelData, int channels, int numSamples) noexcept
{
    auto largestWeight = 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto t = tubeWeight.getNextValue();
        const auto s = solidWeight.getNextValue();
        const auto d = drive.getNextValue();

        if (d != lastDrive)
        {
            lastDrive = d;
            lastDriveGain = driveToGain (d);
        }

        tubeWeights[(size_t) i] = t;
        solidWeights[(size_t) i] = s;
        driveGains[(size_t) i] = lastDriveGain;
        largestWeight = juce::jmax (largestWeight, t + s);
    }

    // Clean only: no oversampling, but still delayed, so the latency is the same whichever path is
    // heard.
    if (largestWeight <= 0.0f)
    {
        saturating = false;
        delayClean (channelData, channels, numSamples);

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < numSamples; ++i)
                channelData[c][i] = railClip (channelData[c][i]);

        return;
    }

    // Clears oversampler and DC states left from an earlier saturating spell; the weights ramp up
    // from zero, so the restart is faded in.
    if (! saturating)
    {
        oversampler->reset();
        std::fill (std::begin (dcIn), std::end (dcIn), 0.0f);
        std::fill (std::begin (dcOut), std::end (dcOut), 0.0f);
        saturating = true;
    }

    float* cleanPath[2] {};

    for (int c = 0; c < channels; ++c)
    {
        cleanPath[c] = cleanBuffer.getWritePointer (c);
        // The dry copy is taken first, because the oversampling below overwrites channelData in
        // place.
        std::copy (channelData[c], channelData[c] + numSamples, cleanPath[c]);
    }

    delayClean (cleanPath, channels, numSamples);

    juce::dsp::AudioBlock<float> block (channelData, (size_t) channels, (size_t) numSamples);
    auto up = oversampler->processSamplesUp (block);

    for (int c = 0; c < channels; ++c)
    {
        auto* samples = up.getChannelPointer ((size_t) c);

        for (int j = 0; j < numSamples * oversamplingFactor; ++j)
        {
            const auto i = (size_t) (j / oversamplingFactor);
            const auto g = driveGains[i];
            // The curve's output is divided by the same gain, so small signals keep unity gain
            // (both curves have slope 1 at zero); drive only sets how far into the bend the signal
            // goes.
            const auto x = g * samples[j];
            auto y = 0.0f;

            if (tubeWeights[i] > 0.0f)
                y += tubeWeights[i] * tubeCurve (x);

            if (solidWeights[i] > 0.0f)
                y += solidWeights[i] * solidCurve (x);

            samples[j] = railClip (y / g);
        }
    }

    oversampler->processSamplesDown (block);

    auto poisoned = false;

    for (int c = 0; c < channels; ++c)
    {
        auto* samples = channelData[c];

        for (int i = 0; i < numSamples; ++i)
        {
            const auto s = samples[i];
            // First-order high-pass (y = x - x₋₁ + R·y₋₁) removing the DC that the tube curve's
            // asymmetry adds.
            const auto u = s - dcIn[c] + dcCoefficient * dcOut[c];
            dcIn[c] = s;
            dcOut[c] = u;
            // Tube and solid-state weights ramp together, so this crossfades: halfway from clean
            // to tube, each gets 0.5.
            const auto cleanWeight = 1.0f - tubeWeights[(size_t) i] - solidWeights[(size_t) i];
            samples[i] = railClip (u + cleanWeight * cleanPath[c][i]);
        }

        poisoned = poisoned || ! std::isfinite (dcOut[c]);
    }

    // Absurd input (beyond the float range after the trim) must not leave the filters broken for good.
    if (poisoned)
        reset();
}

void ColourStage::delayClean (float* const* channelData, int channels, int numSamples) noexcept
{
    if (latency == 0)
        return;

    for (int c = 0; c < channels; ++c)
    {
        auto* samples = channelData[c];
        auto* line = delayLines[c];
        auto index = delayIndex[c];

        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = samples[i];
            // Swaps each sample with the one stored latency samples earlier; after prepare with
            // latency 3, inputs a, b, c, d come out as 0, 0, 0, a.
            samples[i] = line[index];
            line[index] = x;
            index = index + 1 == latency ? 0 : index + 1;
        }

        // Saved so the next call and followInput continue the same circular position.
        delayIndex[c] = index;
    }
}
} // namespace Voice
