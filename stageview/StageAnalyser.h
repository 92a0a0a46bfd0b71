#pragma once

#include <juce_dsp/juce_dsp.h>

#include <complex>
#include <memory>
#include <vector>

// The spectrum of one mono stream for the stage view: a history of its newest samples and the power
// in 240 logarithmic bands from 20 Hz to 20 kHz, taken from two FFTs, a long one (0.17 s) for the
// low bands and a short one (0.043 s) for the high ones, crossfaded between 1 and 2 kHz.
// Message thread only; nothing allocates once the ring exists and the slices are prepared.
class StageAnalyser
{
public:
    static constexpr int ringSize = 65536;
    static constexpr int numBands = 240;

    StageAnalyser() = default;

    // One FFT resolution: its window, and a complex transform of half its size that takes the
    // windowed samples two at a time, with the turns that split its result into the real signal's
    // spectrum (JUCE's own real transform works at the full size).
    struct Slice
    {
        // Sizes the slice for about that many seconds of audio: the next power of two, 256 to 65536.
        void prepare (double seconds, double sampleRate);

        std::unique_ptr<juce::dsp::FFT> fft;
        std::vector<float> window;
        // The samples as complex pairs in the first half, their transform in the second; then the
        // magnitudes of bins 0 to size / 2 at the start.
        std::vector<float> work;
        std::vector<std::complex<float>> turns;
        int size = 0;
    };

    // Makes the ring (all zeros) if it does not exist yet.
    void makeRing();

    // Appends samples to the ring, making it first if needed; the oldest fall out.
    void append (const float* samples, int numSamples) noexcept;

    // Recomputes the bands from the newest samples; nothing while the rate is not positive or no
    // sample ever arrived. A new rate prepares the slices again; the ring keeps its samples.
    void analyse (double sampleRate);

    std::vector<float> ring;
    int writePos = 0;
    // The newest samples in the ring that are all zero, up to its size.
    int quietRun = 0;
    double sampleRate = 0.0;
    Slice longSlice;
    Slice shortSlice;
    float bands[numBands] {};

private:
    void transform (Slice& slice);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StageAnalyser)
};
