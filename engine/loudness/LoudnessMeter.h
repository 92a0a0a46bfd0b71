#pragma once

#include <array>
#include <cstdint>

namespace Voice
{
// Loudness after ITU-R BS.1770: K-weighting, 100 ms blocks, momentary (400 ms) and short-term
// (3 s) loudness, and gated integrated loudness kept as a histogram of momentary values in
// 0.05 LU bins, so the gating costs the same however long the measurement runs.
class LoudnessMeter
{
public:
    static constexpr int histogramBins = 1600;
    static constexpr int shortTermBlocks = 30;

    LoudnessMeter();

    // Coefficients and block length for the rate; everything measured is cleared.
    void prepare (double sampleRate);

    // Filters, blocks, momentary, short-term and integrated loudness cleared.
    void restart() noexcept;

    // Only the integrated loudness starts again.
    void restartIntegrated() noexcept;

    // One sample pair (the right one ignored unless stereo); true when it closed a 100 ms block.
    bool process (float left, float right, bool stereo) noexcept
    {
        // Both channels side by side, each lane running exactly the scalar filter's arithmetic.
        const auto y = kWeight (highPass, highPassState, kWeight (shelf, shelfState, Pair { (double) left, (double) right }));
        blockSum += y[0] * y[0];

        if (stereo)
            blockSum += y[1] * y[1];

        if (++samplesInBlock < blockLength)
            return false;

        closeBlock();
        return true;
    }

    // process over a stretch of at most samplesToBlockEnd() pairs (any beyond are not taken); true
    // when its last pair closed a block.
    bool processBlock (const float* left, const float* right, int numSamples, bool stereo) noexcept;

    float momentaryLufs() const noexcept { return momentary; }
    float shortTermLufs() const noexcept { return shortTerm; }
    float integratedLufs() const noexcept { return integrated; }
    // Entries in the histogram, one per 100 ms block at or above -70 LUFS.
    std::int64_t histogramEntries() const noexcept { return histogramCount; }
    int blockLengthSamples() const noexcept { return blockLength; }
    // Pairs still to come before process closes the current block, the closing one included.
    int samplesToBlockEnd() const noexcept { return blockLength - samplesInBlock; }

private:
    // Left in lane 0, right in lane 1.
    using Pair = double __attribute__ ((vector_size (16)));

    struct Biquad
    {
        Pair b0 { 1.0, 1.0 }, b1 {}, b2 {}, a1 {}, a2 {};
    };

    struct BiquadState
    {
        Pair x1 {}, x2 {}, y1 {}, y2 {};
    };

    static Pair kWeight (const Biquad& f, BiquadState& s, Pair x) noexcept
    {
        const Pair y = f.b0 * x + f.b1 * s.x1 + f.b2 * s.x2 - f.a1 * s.y1 - f.a2 * s.y2;
        s.x2 = s.x1;
        s.x1 = x;
        s.y2 = s.y1;
        s.y1 = y;
        return y;
    }

    void closeBlock() noexcept;
    void updateIntegrated() noexcept;

    Biquad shelf, highPass;
    BiquadState shelfState, highPassState;

    int blockLength = 4800;
    int samplesInBlock = 0;
    int blockIndex = 0;
    int blocksFilled = 0;
    double blockSum = 0.0;
    std::array<double, shortTermBlocks> blockPower {};
    std::array<std::uint32_t, histogramBins> loudnessHistogram {};
    std::int64_t histogramCount = 0;
    float momentary = -100.0f;
    float shortTerm = -100.0f;
    float integrated = -100.0f;
};
} // namespace Voice
