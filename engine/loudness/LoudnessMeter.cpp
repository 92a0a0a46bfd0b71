/*
 * K-weights each sample pair with two biquads running both channels in the lanes of one vector,
 * sums the squares over a block, and closes blocks into a 30-slot ring of mean squares. Momentary
 * loudness averages the four newest blocks and short-term averages all 30. Every momentary value
 * at or above -70 LUFS goes into a 1600-bin histogram, and integrated loudness is recomputed from
 * it after each entry. process and processBlock share the filter states and the running block sum,
 * so they can be mixed freely.
 */
#include "engine/loudness/LoudnessMeter.h"

#include <algorithm>
#include <cmath>

namespace Voice
{
namespace
{
// Offset of the loudness scale against the mean square of the K-weighted signal.
constexpr double loudnessOffset = 0.691;
// A mean square at or below this reads as -100 LUFS and turns the relative gate off.
constexpr double silencePower = 1.0e-12;
constexpr float histogramFloor = -70.0f;
constexpr float binWidth = 0.05f;
constexpr int momentaryBlocks = 4;

using DoublePair = double __attribute__ ((vector_size (16)));

// One coefficient for both channels.
DoublePair both (double value) noexcept
{
    return DoublePair { value, value };
}

float powerToLufs (double power) noexcept
{
    return power > silencePower ? (float) (10.0 * std::log10 (power) - loudnessOffset) : -100.0f;
}

// Power of each histogram bin's centre.
const std::array<double, LoudnessMeter::histogramBins>& binPowers()
{
    // Built on first call; entry b is the mean square whose loudness is bin b's centre, bin 0
    // lying at -69.975 LUFS.
    static const auto table = []
    {
        std::array<double, LoudnessMeter::histogramBins> powers {};

        for (int b = 0; b < LoudnessMeter::histogramBins; ++b)
        {
            const auto centre = ((float) b + 0.5f) * binWidth + histogramFloor;
            powers[(size_t) b] = std::pow (10.0, ((double) centre + loudnessOffset) / 10.0);
        }

        return powers;
    }();

    return table;
}
} // namespace

LoudnessMeter::LoudnessMeter()
{
    // Building the table here keeps its construction out of updateIntegrated, which runs as blocks
    // close.
    binPowers();
    prepare (48000.0);
}

void LoudnessMeter::prepare (double sampleRate)
{
    binPowers();

    // The two K-weighting stages, re-derived for any rate by the bilinear transform.
    {
        const auto k = std::tan (5284.078578647628 / sampleRate);
        const auto q = 0.7071752369554196;
        const auto vh = 1.5848647011308556;
        const auto vb = 1.2587209302325617;
        const auto a0 = 1.0 + k / q + k * k;
        // Every term is divided by a0, so the recursion in kWeight takes a leading feedback
        // coefficient of 1.
        shelf.b0 = both ((vh + vb * k / q + k * k) / a0);
        shelf.b1 = both (2.0 * (k * k - vh) / a0);
        shelf.b2 = both ((vh - vb * k / q + k * k) / a0);
        shelf.a1 = both (2.0 * (k * k - 1.0) / a0);
        shelf.a2 = both ((1.0 - k / q + k * k) / a0);
    }

    {
        const auto k = std::tan (119.8061151453059 / sampleRate);
        const auto q = 0.5003270373238773;
        const auto a0 = 1.0 + k / q + k * k;
        highPass.b0 = both (1.0);
        highPass.b1 = both (-2.0);
        highPass.b2 = both (1.0);
        highPass.a1 = both (2.0 * (k * k - 1.0) / a0);
        highPass.a2 = both ((1.0 - k / q + k * k) / a0);
    }

    // 100 ms rounded to whole samples, 4410 at 44.1 kHz; anything under 2 becomes one-sample
    // blocks, so the length is never zero.
    const auto length = std::lround (0.1 * sampleRate);
    blockLength = length < 2 ? 1 : (int) length;
    restart();
}

void LoudnessMeter::restart() noexcept
{
    shelfState = {};
    highPassState = {};
    samplesInBlock = 0;
    blockIndex = 0;
    blocksFilled = 0;
    blockSum = 0.0;
    blockPower.fill (0.0);
    momentary = -100.0f;
    shortTerm = -100.0f;
    restartIntegrated();
}

void LoudnessMeter::restartIntegrated() noexcept
{
    loudnessHistogram.fill (0);
    histogramCount = 0;
    integrated = -100.0f;
}

bool LoudnessMeter::processBlock (const float* left, const float* right, int numSamples, bool stereo) noexcept
{
    // The filters' states and the sum as locals, so their recurrences stay in registers instead
    // of going through memory on every pair.
    const auto count = std::min (numSamples, blockLength - samplesInBlock);
    auto shelfHistory = shelfState;
    auto highPassHistory = highPassState;
    auto sum = blockSum;

    // count stops at the block's end: with 4800-sample blocks, 4700 already in and 256 offered,
    // 100 are taken and true returned, leaving the caller to pass the rest from left + 100.
    for (int i = 0; i < count; ++i)
    {
        // right[i] is read and filtered even in mono, so right must hold numSamples readable
        // values.
        const auto y = kWeight (highPass, highPassHistory, kWeight (shelf, shelfHistory, Pair { (double) left[i], (double) right[i] }));
        sum += y[0] * y[0];

        if (stereo)
            sum += y[1] * y[1];
    }

    shelfState = shelfHistory;
    highPassState = highPassHistory;
    blockSum = sum;
    samplesInBlock += count;

    if (samplesInBlock < blockLength)
        return false;

    closeBlock();
    return true;
}

void LoudnessMeter::closeBlock() noexcept
{
    // A stereo block holds the sum of both channels' mean squares, not their average.
    blockPower[(size_t) blockIndex] = blockSum / blockLength;
    blockIndex = (blockIndex + 1) % shortTermBlocks;
    const auto previouslyFilled = blocksFilled;
    blocksFilled = std::min (shortTermBlocks - 1, previouslyFilled) + 1;
    blockSum = 0.0;
    samplesInBlock = 0;

    // The first three closings, previouslyFilled 0 to 2, report -100 for both values.
    if (previouslyFilled < momentaryBlocks - 1)
    {
        momentary = shortTerm = -100.0f;
        return;
    }

    auto sum = 0.0;

    // blockIndex has already moved past the newest block, so i = 1 to 4 reads the four newest,
    // wrapping through the 30 slots.
    for (int i = 1; i <= momentaryBlocks; ++i)
        sum += blockPower[(size_t) ((blockIndex - i + shortTermBlocks) % shortTermBlocks)];

    momentary = powerToLufs (sum / momentaryBlocks);

    if (blocksFilled == shortTermBlocks)
    {
        auto all = 0.0;

        for (const auto power : blockPower)
            all += power;

        shortTerm = powerToLufs (all / shortTermBlocks);
    }
    else
    {
        shortTerm = momentary;
    }

    if (momentary >= histogramFloor)
    {
        // The index truncates (momentary + 70) / 0.05; values above +10 LUFS are capped into the
        // top bin.
        const auto bin = std::min (histogramBins - 1, (int) ((momentary - histogramFloor) / binWidth));
        ++loudnessHistogram[(size_t) bin];
        ++histogramCount;
        updateIntegrated();
    }
}

void LoudnessMeter::updateIntegrated() noexcept
{
    const auto& powers = binPowers();

    // Every entry already passed the absolute gate at -70 LUFS.
    auto weighted = 0.0;

    for (int b = 0; b < histogramBins; ++b)
        weighted += loudnessHistogram[(size_t) b] * powers[(size_t) b];

    // histogramCount is at least 1, an entry having just been added; each block counts at its bin
    // centre's power.
    const auto absoluteMean = weighted / (double) histogramCount;
    auto firstBin = 0;

    if (absoluteMean > silencePower)
    {
        const auto gate = (float) (10.0 * std::log10 (absoluteMean) - loudnessOffset) - 10.0f;
        // The first bin whose centre, (b + 0.5) * 0.05 - 70, is at or above the gate; a gate under
        // -70 gives a negative index, clamped to 0 below.
        firstBin = (int) std::ceil ((gate - histogramFloor) / binWidth - 0.5f);
    }

    // A gate above the top bin's centre leaves no block to average.
    if (firstBin > histogramBins - 1)
    {
        integrated = -100.0f;
        return;
    }

    firstBin = std::max (0, firstBin);
    auto gatedSum = 0.0;
    std::uint64_t gatedCount = 0;

    for (int b = firstBin; b < histogramBins; ++b)
    {
        gatedSum += loudnessHistogram[(size_t) b] * powers[(size_t) b];
        gatedCount += loudnessHistogram[(size_t) b];
    }

    integrated = gatedCount > 0 ? powerToLufs (gatedSum / (double) gatedCount) : -100.0f;
}
} // namespace Voice
