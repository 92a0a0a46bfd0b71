/*
 * Synthesises one-channel test signals in the TestSignals namespace. Generators take the sample
 * rate and a duration in seconds, round the duration to a sample count and give levels in
 * decibels. scale, append and interleave then reshape the results for a processor or an
 * interleaved buffer. The noise generators are seeded, so one seed always gives the same samples.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

// Synthesised test signals, one channel each.
namespace TestSignals
{
// Converts decibels to a linear gain: 0 dB gives 1, -20 dB gives 0.1 and -6 dB gives about 0.501.
inline float gainFromDb (double decibels)
{
    return (float) std::pow (10.0, decibels / 20.0);
}

inline std::vector<float> sine (double sampleRate, double seconds, double frequency, double levelDb, double phase = 0.0)
{
    // The length rounds to the nearest sample, e.g. 0.5 s at 48 kHz gives 24000.
    std::vector<float> samples ((size_t) std::lround (seconds * sampleRate));
    const auto amplitude = gainFromDb (levelDb);

    for (size_t n = 0; n < samples.size(); ++n)
        samples[n] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * (double) n / sampleRate + phase);

    return samples;
}

inline void append (std::vector<float>& to, const std::vector<float>& more)
{
    to.insert (to.end(), more.begin(), more.end());
}

// White noise, uniform in [-a, a] for the level's peak a.
inline std::vector<float> noise (double sampleRate, double seconds, double peakDb, int seed)
{
    juce::Random random (seed);
    std::vector<float> samples ((size_t) std::lround (seconds * sampleRate));
    const auto amplitude = gainFromDb (peakDb);

    for (auto& sample : samples)
        sample = amplitude * (random.nextFloat() * 2.0f - 1.0f);

    return samples;
}

// Something like speech: low-passed noise shaped into syllables at about four per second, in
// phrases of about two seconds with half-second pauses between them.
inline std::vector<float> voiceLike (double sampleRate, double seconds, int seed)
{
    juce::Random random (seed);
    std::vector<float> samples ((size_t) std::lround (seconds * sampleRate));
    // Coefficient of a one-pole low-pass near 1500 Hz; at 48 kHz it is exp(-0.196), about 0.82.
    const auto lowPass = (float) std::exp (-2.0 * juce::MathConstants<double>::pi * 1500.0 / sampleRate);
    auto state = 0.0f;

    for (size_t n = 0; n < samples.size(); ++n)
    {
        const auto t = (double) n / sampleRate;
        // Each 2.5 s cycle keeps its first 2 s and silences the last half second.
        const auto inPhrase = std::fmod (t, 2.5) < 2.0;
        const auto syllable = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * 4.0 * t);
        const auto white = random.nextFloat() * 2.0f - 1.0f;
        // The filter keeps running through the pauses, so each phrase starts from settled state.
        state = (1.0f - lowPass) * white + lowPass * state;
        samples[n] = inPhrase ? (float) syllable * state : 0.0f;
    }

    return samples;
}

inline void scale (std::vector<float>& samples, float gain)
{
    for (auto& sample : samples)
        sample *= gain;
}

inline std::vector<float> interleave (const std::vector<float>& left, const std::vector<float>& right, size_t start, size_t count)
{
    std::vector<float> frames;
    frames.reserve (count * 2);

    for (size_t n = start; n < start + count; ++n)
    {
        frames.push_back (left[n]);
        frames.push_back (right[n]);
    }

    return frames;
}
} // namespace TestSignals
