#pragma once

#include "engine/input/Clarify.h"
#include "engine/input/ColourStage.h"
#include "support/Signals.h"

#include <juce_dsp/juce_dsp.h>

#include <functional>
#include <vector>

// What the input stage's tests share: the rail clip's two levels, the stages prepared as the chain
// prepares them, a runner for them, and a spectrum to read tones from.
namespace InputStages
{
constexpr double fs = 48000.0;
// The rail clip's ceiling (-0.2 dBFS) and knee (-1.2 dBFS).
constexpr float railCeiling = 0.97723716f;
constexpr float railKnee = 0.87096351f;

inline int samples (double seconds, double sampleRate = fs)
{
    return samplesIn (seconds, sampleRate);
}

inline Voice::ColourStage preparedColour (int colour, float drive, double sampleRate = fs, int blockSize = 512)
{
    Voice::ColourStage stage;
    stage.prepare (sampleRate, blockSize);
    stage.setParameters (colour, drive);
    stage.settle();
    return stage;
}

inline Voice::Clarify preparedClarify (float amount, double sampleRate = fs)
{
    Voice::Clarify clarify;
    clarify.prepare (sampleRate);
    clarify.setAmount (amount);
    return clarify;
}

// Runs a mono or stereo signal through one stage in pieces of the given sizes (cycled);
// afterPiece sees the stage and the number of samples processed so far.
template <typename Stage>
std::vector<Signal> runStage (Stage& stage, const std::vector<Signal>& input, std::vector<int> pieceSizes = { 512 },
                              const std::function<void (Stage&, size_t)>& afterPiece = {})
{
    const auto channels = (int) input.size();
    const auto length = input[0].size();
    std::vector<Signal> output (input.size(), Signal (length));
    size_t start = 0;

    for (size_t piece = 0; start < length; ++piece)
    {
        const auto n = (int) std::min ((size_t) pieceSizes[piece % pieceSizes.size()], length - start);
        juce::AudioBuffer<float> buffer (channels, n);

        for (int c = 0; c < channels; ++c)
            std::copy_n (input[(size_t) c].begin() + (std::ptrdiff_t) start, n, buffer.getWritePointer (c));

        stage.process (buffer, channels, n);

        for (int c = 0; c < channels; ++c)
            std::copy_n (buffer.getReadPointer (c), n, output[(size_t) c].begin() + (std::ptrdiff_t) start);

        start += (size_t) n;

        if (afterPiece)
            afterPiece (stage, start);
    }

    return output;
}

// Blackman-Harris windowed magnitude spectrum of the last 2^order samples, levels in dB; the
// level of a tone is the largest bin near its frequency.
class Spectrum
{
public:
    explicit Spectrum (const Signal& s, int order = 15, double sampleRate = fs)
        : size (1 << order), rate (sampleRate)
    {
        juce::dsp::FFT fft (order);
        juce::dsp::WindowingFunction<float> window ((size_t) size, juce::dsp::WindowingFunction<float>::blackmanHarris, false);
        std::vector<float> data ((size_t) size * 2, 0.0f);
        std::copy (s.end() - size, s.end(), data.begin());
        window.multiplyWithWindowingTable (data.data(), (size_t) size);
        fft.performFrequencyOnlyForwardTransform (data.data());
        magnitudes.assign (data.begin(), data.begin() + size / 2);
    }

    float levelDb (double frequency) const
    {
        const auto centre = (int) std::lround (frequency * size / rate);
        auto largest = 0.0f;

        for (int bin = std::max (0, centre - 3); bin <= std::min (size / 2 - 1, centre + 3); ++bin)
            largest = std::max (largest, magnitudes[(size_t) bin]);

        return juce::Decibels::gainToDecibels (largest, -300.0f);
    }

private:
    int size;
    double rate;
    std::vector<float> magnitudes;
};
} // namespace InputStages
