#pragma once

#include "engine/input/FloatQuad.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace Voice
{
// One 2x half-band stage of the oversampler: the two polyphase all-pass paths of the library's
// half-band IIR design, run for both channels at once. Lanes: channel 0 and 1 of the direct
// path, then channel 0 and 1 of the delayed path. The arithmetic is the library's, step for
// step, so the results are the same to the bit.
class HalfBandPaths
{
public:
    static constexpr int maxSections = 4;

    // Returns false unless the design has the given numbers of all-pass sections.
    bool design (float transitionWidth, float stopbandDb, int directSections, int delayedSections);
    void clear() noexcept;
    // The library flushes filter states below 1e-8 to zero after every block; so do we.
    void flushTinyStates() noexcept;

    // Both paths on their inputs: returns the direct outputs in lanes 0-1 and the delayed
    // outputs in lanes 2-3. The section counts are fixed by the design, so the loops unroll.
    template <int directSections, int delayedSections>
    FloatQuad run (FloatQuad input) noexcept
    {
        static_assert (delayedSections <= directSections && directSections <= maxSections);
        auto x = input;

        for (int n = 0; n < delayedSections; ++n)
            x = section (n, x);

        const auto delayed = x;

        for (int n = delayedSections; n < directSections; ++n)
            x = section (n, x);

        return FloatQuad::lowThenHigh (x, delayed);
    }

private:
    FloatQuad section (int n, FloatQuad x) noexcept
    {
        const auto y = alpha[n] * x + state[n];
        state[n] = x - alpha[n] * y;
        return y;
    }

    // The delayed path may have one section fewer; its lanes then get a zero coefficient in
    // the last section, whose output they do not use.
    FloatQuad alpha[maxSections] {};
    FloatQuad state[maxSections] {};
};

// 4x oversampling by two 2x half-band stages with the library's maximum-quality IIR design,
// one sample frame at a time for both channels.
class HalfBandOversampler
{
public:
    // Designs the filters; returns the latency in samples at the base rate.
    float prepare();
    void reset() noexcept;
    void flushTinyStates() noexcept;

    // One frame in; out come the four oversampled frames: first holds frames 0 and 1 (lanes:
    // frame 0 channel 0, channel 1, frame 1 channel 0, channel 1), second frames 2 and 3.
    void up (float x0, float x1, FloatQuad& first, FloatQuad& second) noexcept
    {
        const auto twice = upFirst.run<4, 3> (FloatQuad::of (x0, x1, x0, x1));
        first = upSecond.run<3, 2> (FloatQuad::lowPair (twice));
        second = upSecond.run<3, 2> (FloatQuad::highPair (twice));
    }

    // The four oversampled frames, laid out as up() gives them, back to one frame.
    void down (FloatQuad first, FloatQuad second, float& y0, float& y1) noexcept
    {
        const auto out = down (first, second);
        y0 = out.first();
        y1 = out.second();
    }

    // The same, the frame in lanes 0-1 (lanes 2-3 zero).
    FloatQuad down (FloatQuad first, FloatQuad second) noexcept
    {
        const auto half = FloatQuad::all (0.5f);
        const auto a = downSecond.run<2, 2> (first);
        const auto twiceA = (secondDelay + a) * half;
        const auto b = downSecond.run<2, 2> (second);
        const auto twiceB = (FloatQuad::highPair (a) + b) * half;
        secondDelay = FloatQuad::highPair (b);

        const auto c = downFirst.run<3, 3> (FloatQuad::lowPairs (twiceA, twiceB));
        const auto out = (firstDelay + c) * half;
        firstDelay = FloatQuad::highPair (c);
        return FloatQuad::lowPairs (out, FloatQuad::all (0.0f));
    }

private:
    HalfBandPaths upFirst, upSecond, downSecond, downFirst;
    // The delayed paths' last outputs, in lanes 0-1.
    FloatQuad secondDelay {}, firstDelay {};
};

// Soft clip at the rail: untouched up to the knee (-1.2 dBFS), then bent towards the ceiling
// (-0.2 dBFS), which it never passes.
float railClip (float x) noexcept;

// The input stage's Colour: a saturating stage run 4x oversampled, with a clean path delayed
// to match. Delays the signal by latencyInSamples() whichever path is heard.
class ColourStage
{
public:
    static constexpr int maxLatency = 16;

    enum Colour
    {
        clean = 0,
        tube = 1,
        solidState = 2
    };

    void prepare (double newSampleRate, int blockSize);
    // Oversampler, DC blocker and saturating flag; the clean delay lines keep their contents, so
    // that a stage switched on again, fed by followInput meanwhile, takes up without a gap.
    void reset() noexcept;
    // Empties the clean delay lines, for a break in the audio after which nothing from before may
    // be heard.
    void clearDelayLines() noexcept;

    // Read once per piece: the colour choice and the drive 0..100.
    void setParameters (int colour, float driveAmount) noexcept;
    // Puts the colour weights and the drive ramp on the current settings at once.
    void settle() noexcept;

    void process (juce::AudioBuffer<float>& buffer, int channels, int numSamples) noexcept;

    // While the stage is skipped: keeps the clean delay lines fed with what would have entered,
    // so that the stage takes up again without replaying old samples. The buffer is not changed.
    void followInput (const juce::AudioBuffer<float>& buffer, int channels, int numSamples) noexcept;

    int latencyInSamples() const noexcept { return latency; }

    // Biased tanh, moved back through zero with unity slope there: even harmonics.
    static float tubeCurve (float x) noexcept;
    // Unity slope at zero, approaching +-1: odd harmonics.
    static float solidCurve (float x) noexcept;
    // The same curves and the rail clip on four values at once.
    static FloatQuad tubeCurves (FloatQuad x) noexcept;
    static FloatQuad solidCurves (FloatQuad x) noexcept;
    static FloatQuad railClips (FloatQuad x) noexcept;

private:
    void processChunk (float* const* channelData, int channels, int numSamples) noexcept;
    // The channel's input delayed by the latency into output, which may be the input itself.
    void delayClean (const float* input, float* output, int channel, int numSamples) noexcept;

    double sampleRate = 44100.0;
    HalfBandOversampler oversampler;
    bool oversamplerReady = false;
    juce::AudioBuffer<float> cleanBuffer;
    std::vector<float> tubeWeights, solidWeights, driveGains;
    // The chunk at four times the rate: two quads per input frame, as the oversampler gives them.
    std::vector<FloatQuad> oversampled;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> tubeWeight, solidWeight, drive;
    float dcCoefficient = 0.0f;
    float dcIn[2] {};
    float dcOut[2] {};
    bool saturating = false;
    int latency = 0;
    float delayLines[2][maxLatency] {};
    int delayIndex[2] {};

    int capacity = 0;
    float lastDrive = -1.0f;
    float lastDriveGain = 1.0f;
};
} // namespace Voice
