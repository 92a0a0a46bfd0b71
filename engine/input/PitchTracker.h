#pragma once

#include "engine/input/FloatQuad.h"
#include "engine/tone/Svf.h"

#include <vector>

namespace Voice
{
// Follows the pitch of a voice between 70 and 400 Hz: low-passes and decimates the signal to
// about 6 kHz, runs a YIN search on a 30 ms window once per 10 ms while the voice is heard,
// and smooths the result on a log scale so that octave slips barely move it.
class PitchTracker
{
public:
    void prepare (double newSampleRate);
    void reset() noexcept;

    // One input sample (the mono mix); voiced says whether an estimate may be taken now.
    void process (float x, bool voiced) noexcept
    {
        push (pitchLowPass[1].lowPass (pitchLowPass[0].lowPass (x)), voiced);
    }

    // process() in two steps, for a stretch of stereo input (right may be null for mono): first
    // the mono mix low-passed for all samples at once, then each filtered sample pushed in turn.
    void lowPass (const float* left, const float* right, float* filtered, int numSamples) noexcept
    {
        auto first = pitchLowPass[0];
        auto second = pitchLowPass[1];

        for (int i = 0; i < numSamples; ++i)
        {
            const auto x0 = left[i];
            const auto x1 = right != nullptr ? right[i] : x0;
            filtered[i] = second.lowPass (first.lowPass (0.5f * (x0 + x1)));
        }

        pitchLowPass[0] = first;
        pitchLowPass[1] = second;
    }

    // The mono mix's pre-filter cells, for a caller that steps them inside a loop of its own
    // (as lowPass does) so that their chain overlaps with other work; push follows as above.
    Svf (&lowPassCells() noexcept)[2] { return pitchLowPass; }

    void push (float m, bool voiced) noexcept
    {
        if (++decimationCounter < decimation || ring.empty())
            return;

        const auto size = (int) ring.size();
        ring[(size_t) writeIndex] = m;
        writeIndex = writeIndex + 1 == size ? 0 : writeIndex + 1;
        filled = filled + 1 < size ? filled + 1 : size;
        decimationCounter = 0;

        if (++hopCounter < hop)
            return;

        hopCounter = 0;

        if (filled >= size && voiced)
            estimate();
    }

    bool hasPitch() const noexcept { return pitchValid; }
    float pitchHz() const noexcept;
    float pitchOctaves() const noexcept { return pitchLog2; }

    int decimationFactor() const noexcept { return decimation; }
    double decimatedSampleRate() const noexcept { return decimatedRate; }
    int windowLength() const noexcept { return window; }
    int shortestLag() const noexcept { return minLag; }
    int longestLag() const noexcept { return maxLag; }
    int hopLength() const noexcept { return hop; }
    int ringLength() const noexcept { return (int) ring.size(); }

    // False once input far beyond full scale has overflowed the low-pass; reset() recovers.
    bool isFinite() const noexcept;

private:
    void estimate() noexcept;

    Svf pitchLowPass[2];
    std::vector<float> ring;
    std::vector<float> yin;
    // The ring unrolled oldest first, so the difference sums run over plain arrays; zeros after
    // it let the last group of lags read past the longest lag.
    std::vector<float> history;
    // d(tau) for a whole number of lag groups.
    std::vector<float> differences;
    double decimatedRate = 0.0;
    int decimation = 1;
    int decimationCounter = 0;
    int writeIndex = 0;
    int filled = 0;
    int window = 0;
    int maxLag = 0;
    int minLag = 0;
    int hop = 1;
    int hopCounter = 0;
    float pitchLog2 = 0.0f;
    bool pitchValid = false;
    double sampleRate = 0.0;
};
} // namespace Voice
