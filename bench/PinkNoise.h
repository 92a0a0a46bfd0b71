#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Stereo pink noise at -20 dBFS RMS (Kellet's economy filter): the benchmarks' stand-in for a
// voice track's spectrum and level.
inline juce::AudioBuffer<float> benchPinkNoise (int length, juce::int64 seed = 17)
{
    juce::AudioBuffer<float> noise (2, length);
    juce::Random random (seed);

    for (int channel = 0; channel < 2; ++channel)
    {
        auto* samples = noise.getWritePointer (channel);
        double b0 = 0.0, b1 = 0.0, b2 = 0.0;

        for (int i = 0; i < length; ++i)
        {
            const auto white = random.nextDouble() * 2.0 - 1.0;
            b0 = 0.99765 * b0 + white * 0.0990460;
            b1 = 0.96300 * b1 + white * 0.2965164;
            b2 = 0.57000 * b2 + white * 1.0526913;
            samples[i] = (float) (b0 + b1 + b2 + white * 0.1848);
        }

        noise.applyGain (channel, 0, length, 0.1f / noise.getRMSLevel (channel, 0, length));
    }

    return noise;
}
