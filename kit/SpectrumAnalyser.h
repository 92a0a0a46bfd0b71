#pragma once

#include <juce_dsp/juce_dsp.h>

namespace pelk
{
// The last 2048 samples of a mono signal as 64 smoothed band levels in dB, on a logarithmic scale
// from 20 Hz to 20 kHz (band i from 20 × 1000^(i/64) to 20 × 1000^((i+1)/64) Hz), for the live
// spectrum pictures. Its owner slides samples in and analyses once per editor tick; the paint code
// reads the levels. Message thread only; nothing is allocated after construction.
class SpectrumAnalyser
{
public:
    static constexpr int fftOrder = 11;
    static constexpr int fftSize = 1 << fftOrder;
    static constexpr int numBands = 64;
    static constexpr float floorDb = -100.0f;

    SpectrumAnalyser();
    ~SpectrumAnalyser();

    // Slides a block of new samples in at the end. A block of 2048 or more leaves the input as its
    // last 2048 samples.
    void push (const float* samples, int numSamples) noexcept;

    // Slides in silence, so that the picture decays while no audio comes.
    void pushSilence (int numSamples) noexcept;

    // Moves the levels towards the spectrum of the input: up by 60 % of the difference, down by
    // at most 0.7 dB per call. Does nothing when the sample rate is not above 0.
    void analyse (double sampleRate) noexcept;

    // Oldest sample first, newest last.
    float input[fftSize] {};

    float levels[numBands];

private:
    void slide (int numSamples) noexcept;

    juce::dsp::FFT fft { fftOrder };
    juce::Array<float> window;

    // The real-only transform works in place on twice the transform's size.
    float fftData[2 * fftSize] {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumAnalyser)
};
} // namespace pelk
