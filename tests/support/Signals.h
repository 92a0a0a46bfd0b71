#pragma once

#include "engine/processor/VoiceProcessor.h"

#include <cmath>
#include <vector>

// Sets a parameter by its plain value, as a host would, outside any gesture.
inline void setPlain (VoiceProcessor& processor, const char* id, float plainValue)
{
    auto* parameter = processor.apvts.getParameter (id);
    jassert (parameter != nullptr);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

inline std::vector<float> sine (double frequency, double sampleRate, int length, float amplitude = 0.5f, double phase = 0.0)
{
    std::vector<float> samples ((size_t) length);

    for (int i = 0; i < length; ++i)
        samples[(size_t) i] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / sampleRate + phase);

    return samples;
}

inline std::vector<float> noise (int length, float amplitude = 0.5f, juce::int64 seed = 1)
{
    juce::Random random (seed);
    std::vector<float> samples ((size_t) length);

    for (auto& sample : samples)
        sample = amplitude * (random.nextFloat() * 2.0f - 1.0f);

    return samples;
}

// Runs left/right through the processor in host blocks of blockSize; returns both output channels.
inline std::pair<std::vector<float>, std::vector<float>> runStereo (VoiceProcessor& processor,
                                                                  const std::vector<float>& left,
                                                                  const std::vector<float>& right,
                                                                  int blockSize)
{
    std::vector<float> outLeft (left.size()), outRight (right.size());
    juce::MidiBuffer midi;

    for (size_t start = 0; start < left.size(); start += (size_t) blockSize)
    {
        const auto n = (int) std::min ((size_t) blockSize, left.size() - start);
        juce::AudioBuffer<float> block (2, n);
        block.copyFrom (0, 0, left.data() + start, n);
        block.copyFrom (1, 0, right.data() + start, n);
        processor.processBlock (block, midi);
        std::copy (block.getReadPointer (0), block.getReadPointer (0) + n, outLeft.begin() + (long) start);
        std::copy (block.getReadPointer (1), block.getReadPointer (1) + n, outRight.begin() + (long) start);
    }

    return { outLeft, outRight };
}

inline float peakOf (const std::vector<float>& samples, size_t from = 0, size_t to = SIZE_MAX)
{
    auto peak = 0.0f;

    for (auto i = from; i < std::min (to, samples.size()); ++i)
        peak = std::max (peak, std::abs (samples[i]));

    return peak;
}
