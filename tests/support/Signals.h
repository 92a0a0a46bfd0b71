#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <numeric>
#include <vector>

// Synthesised test signals, one channel each, and a few measures of them. Every generator takes
// what the signal is first, then its length in samples, then the sample rate where it needs one.
using Signal = std::vector<float>;

inline int samplesIn (double seconds, double sampleRate)
{
    return (int) std::lround (seconds * sampleRate);
}

inline float gainFromDb (double decibels)
{
    return (float) std::pow (10.0, decibels / 20.0);
}

inline Signal sine (double frequency, float amplitude, int length, double sampleRate, double phase = 0.0)
{
    Signal samples ((size_t) length);

    for (int i = 0; i < length; ++i)
        samples[(size_t) i] = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate + phase);

    return samples;
}

// White noise, uniform in [-amplitude, amplitude].
inline Signal noise (float amplitude, int length, juce::int64 seed)
{
    juce::Random random (seed);
    Signal samples ((size_t) length);

    for (auto& sample : samples)
        sample = amplitude * (random.nextFloat() * 2.0f - 1.0f);

    return samples;
}

// White noise through three one-pole sections whose sum falls at 3 dB per octave.
inline Signal pinkNoise (float amplitude, int length, juce::int64 seed)
{
    juce::Random random (seed);
    Signal samples ((size_t) length);
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;

    for (auto& x : samples)
    {
        const auto white = random.nextFloat() * 2.0f - 1.0f;
        b0 = 0.99765f * b0 + white * 0.0990460f;
        b1 = 0.96300f * b1 + white * 0.2965164f;
        b2 = 0.57000f * b2 + white * 1.0526913f;
        x = amplitude * 0.25f * (b0 + b1 + b2 + white * 0.1848f);
    }

    return samples;
}

// Something like speech: low-passed noise shaped into syllables at about four per second, in
// phrases of about two seconds with half-second pauses between them.
inline Signal voiceLike (int length, double sampleRate, juce::int64 seed)
{
    juce::Random random (seed);
    Signal samples ((size_t) length);
    const auto lowPass = (float) std::exp (-2.0 * juce::MathConstants<double>::pi * 1500.0 / sampleRate);
    auto state = 0.0f;

    for (size_t n = 0; n < samples.size(); ++n)
    {
        const auto t = (double) n / sampleRate;
        const auto inPhrase = std::fmod (t, 2.5) < 2.0;
        const auto syllable = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * 4.0 * t);
        const auto white = random.nextFloat() * 2.0f - 1.0f;
        state = (1.0f - lowPass) * white + lowPass * state;
        samples[n] = inPhrase ? (float) syllable * state : 0.0f;
    }

    return samples;
}

// A sung or spoken vowel stand-in: every harmonic of f0 up to 5 kHz, its amplitude given by an
// envelope of frequency, phases spread so the crest stays moderate. Scaled to the given peak.
inline Signal harmonicTone (double f0, const std::function<double (double)>& envelope, float peak, int length, double sampleRate)
{
    std::vector<double> sum ((size_t) length, 0.0);

    for (int k = 1; k * f0 < 5000.0; ++k)
    {
        const auto a = envelope (k * f0);
        const auto phase = 0.7 * k * k;

        for (int i = 0; i < length; ++i)
            sum[(size_t) i] += a * std::sin (juce::MathConstants<double>::twoPi * k * f0 * i / sampleRate + phase);
    }

    const auto largest = std::accumulate (sum.begin(), sum.end(), 0.0, [] (double m, double x) { return std::max (m, std::abs (x)); });
    Signal samples ((size_t) length);

    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (float) (sum[i] / largest * peak);

    return samples;
}

// A voice's spectral envelope for harmonicTone: falls at 12 dB per octave above 700 Hz; boostDb lifts
// 150-600 Hz on top.
inline std::function<double (double)> voiceEnvelope (double boostDb)
{
    return [boostDb] (double f)
    {
        auto a = f < 700.0 ? 1.0 : std::pow (700.0 / f, 2.0);

        if (f >= 150.0 && f <= 600.0)
            a *= std::pow (10.0, boostDb / 20.0);

        return a;
    };
}

inline Signal silence (int length)
{
    return Signal ((size_t) length, 0.0f);
}

inline Signal constant (int length, float value)
{
    return Signal ((size_t) length, value);
}

inline void append (Signal& to, const Signal& more)
{
    to.insert (to.end(), more.begin(), more.end());
}

inline Signal concat (std::initializer_list<Signal> parts)
{
    Signal joined;

    for (const auto& part : parts)
        append (joined, part);

    return joined;
}

inline void scale (Signal& samples, float gain)
{
    for (auto& sample : samples)
        sample *= gain;
}

inline Signal interleave (const Signal& left, const Signal& right, size_t start, size_t count)
{
    Signal frames;
    frames.reserve (count * 2);

    for (size_t n = start; n < start + count; ++n)
    {
        frames.push_back (left[n]);
        frames.push_back (right[n]);
    }

    return frames;
}

inline float peakOf (const Signal& samples, size_t from = 0, size_t to = SIZE_MAX)
{
    auto peak = 0.0f;

    for (auto i = from; i < std::min (to, samples.size()); ++i)
        peak = std::max (peak, std::abs (samples[i]));

    return peak;
}

inline float rms (const Signal& samples, size_t from = 0, size_t to = SIZE_MAX)
{
    to = std::min (to, samples.size());
    double sum = 0.0;

    for (auto i = from; i < to; ++i)
        sum += (double) samples[i] * samples[i];

    return (float) std::sqrt (sum / (double) (to - from));
}

inline bool allFinite (const Signal& samples)
{
    return std::all_of (samples.begin(), samples.end(), [] (float s) { return std::isfinite (s); });
}

// Amplitude of the component at frequency, projected over a whole number of its periods in the
// second half of the signal.
inline double amplitudeAt (const Signal& signal, double frequency, double sampleRate)
{
    const auto period = sampleRate / frequency;
    const auto periods = std::floor ((double) signal.size() / 2.0 / period);
    const auto length = (int) std::lround (periods * period);
    const auto start = (int) signal.size() - length;
    double re = 0.0, im = 0.0;

    for (int i = start; i < (int) signal.size(); ++i)
    {
        const auto phase = juce::MathConstants<double>::twoPi * frequency * i / sampleRate;
        re += signal[(size_t) i] * std::cos (phase);
        im += signal[(size_t) i] * std::sin (phase);
    }

    return 2.0 * std::hypot (re, im) / length;
}
