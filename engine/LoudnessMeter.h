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
    bool process (float left, float right, bool stereo) noexcept;

    float momentaryLufs() const noexcept { return momentary; }
    float shortTermLufs() const noexcept { return shortTerm; }
    float integratedLufs() const noexcept { return integrated; }
    // Entries in the histogram, one per 100 ms block at or above -70 LUFS.
    std::int64_t histogramEntries() const noexcept { return histogramCount; }
    int blockLengthSamples() const noexcept { return blockLength; }

private:
    struct Biquad
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };

    struct BiquadState
    {
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    };

    struct ChannelState
    {
        BiquadState shelf, highPass;
    };

    static double runBiquad (const Biquad& f, BiquadState& s, double x) noexcept;
    double kWeight (ChannelState& state, double x) const noexcept;
    void closeBlock() noexcept;
    void updateIntegrated() noexcept;

    Biquad shelf, highPass;
    std::array<ChannelState, 2> states {};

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
