#include "engine/loudness/LoudnessStage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Voice
{
namespace
{
static_assert ((LoudnessStage::lookAhead & (LoudnessStage::lookAhead - 1)) == 0, "the look-ahead position wraps by masking");

constexpr double releaseSeconds = 0.06;
constexpr double holdSeconds = 0.005;
// Share of the gap to the required reduction closed per sample.
constexpr float attackShare = 0.55f;
// Margin under the ceiling the limiter aims at, dB.
constexpr float limitMarginDb = 0.1f;
// Width of the soft clip below the limit, dB.
constexpr float clipWidthDb = 0.2f;
} // namespace

void LoudnessStage::prepare (double sampleRate, int)
{
    ceilingRelease = (float) std::exp (-1.0 / (releaseSeconds * sampleRate));
    ceilingHoldSamples = (int) (holdSeconds * sampleRate);
    reset();
}

void LoudnessStage::reset() noexcept
{
    restartReduction();
    truePeakLeft.clear();
    truePeakRight.clear();
    ring = {};
    lookAheadPosition = 0;
}

void LoudnessStage::restartReduction() noexcept
{
    ceilingReductionDb = 0.0f;
    ceilingHoldCounter = 0;
    needs.fill (0.0f);
    needAge = (int) needs.size();
}

void LoudnessStage::setCeiling (float ceilingDb) noexcept
{
    const auto newLimitDb = ceilingDb - limitMarginDb;

    if (newLimitDb == ceilingLimitDb)
        return;

    ceilingLimitDb = newLimitDb;
    ceilingLimit = std::pow (10.0f, newLimitDb * 0.05f);
    clipStart = std::pow (10.0f, (newLimitDb - clipWidthDb) * 0.05f);
}

void LoudnessStage::process (float& left, float& right, float weight) noexcept
{
    step (left, right, weight);
}

void LoudnessStage::step (float& left, float& right, float weight) noexcept
{
    // Only a peak above the limit asks for reduction, so estimates that cannot reach it are skipped.
    const auto detect = weight > 0.0f || ceilingReductionDb > 0.0f;
    const auto peak = detect ? InterSamplePeak::peakAbove (truePeakLeft, truePeakRight, left, right, ceilingLimit)
                             : std::max (truePeakLeft.process (left, false), truePeakRight.process (right, false));
    const auto need = peak > ceilingLimit ? 20.0f * std::log10 (std::max (1.0e-6f, peak)) - ceilingLimitDb : 0.0f;

    auto& slot = ring[(size_t) lookAheadPosition];
    const auto delayed = slot;
    slot = { left, right };
    needs[(size_t) (lookAheadPosition & 7)] = need;

    // Only a positive need raises the largest above 0, so the eight are searched only while one
    // of them may be positive.
    needAge = need > 0.0f ? 0 : std::min (needAge + 1, (int) needs.size());
    auto required = 0.0f;

    if (needAge < (int) needs.size())
        for (const auto n : needs)
            required = std::max (required, n);

    if (required > ceilingReductionDb)
    {
        ceilingReductionDb += attackShare * (required - ceilingReductionDb);
        ceilingHoldCounter = ceilingHoldSamples;
    }
    else if (ceilingHoldCounter > 0)
    {
        --ceilingHoldCounter;
    }
    else
    {
        ceilingReductionDb = required + ceilingRelease * (ceilingReductionDb - required);

        if (ceilingReductionDb < 1.0e-4f)
            ceilingReductionDb = 0.0f;
    }

    lookAheadPosition = (lookAheadPosition + 1) & (lookAhead - 1);

    // With no share the output is the delayed input itself; the limiter's work would be discarded.
    if (weight == 0.0f)
    {
        left = delayed[0];
        right = delayed[1];
        return;
    }

    auto limited = delayed;

    if (ceilingReductionDb > 0.0f)
    {
        const auto gain = std::pow (10.0f, -0.05f * ceilingReductionDb);
        limited[0] *= gain;
        limited[1] *= gain;
    }

    const auto clipRange = ceilingLimit - clipStart;

    for (auto& y : limited)
    {
        const auto magnitude = std::abs (y);

        if (magnitude > clipStart)
            y = std::copysign (clipStart + clipRange * std::tanh ((magnitude - clipStart) / clipRange), y);
    }

    left = delayed[0] + weight * (limited[0] - delayed[0]);
    right = delayed[1] + weight * (limited[1] - delayed[1]);
}

void LoudnessStage::processBlock (float* left, float* right, int numSamples, float weight) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        step (left[i], right[i], weight);
}
void LoudnessStage::processIdle (float* left, float* right, int numSamples) noexcept
{
    if (numSamples < lookAhead)
    {
        processBlock (left, right, numSamples, 0.0f);
        return;
    }

    // Idle, every sample would only store into the detectors, add a zero need, count the hold down
    // and pass through the look-ahead ring.
    truePeakLeft.storeRun (left, numSamples);
    truePeakRight.storeRun (right, numSamples);

    std::array<std::array<float, 2>, lookAhead> latest;
    const auto moved = numSamples - lookAhead;

    for (int i = 0; i < lookAhead; ++i)
        latest[(size_t) i] = { left[moved + i], right[moved + i] };

    std::memmove (left + lookAhead, left, sizeof (float) * (size_t) moved);
    std::memmove (right + lookAhead, right, sizeof (float) * (size_t) moved);

    for (int i = 0; i < lookAhead; ++i)
    {
        const auto& frame = ring[(size_t) ((lookAheadPosition + i) & (lookAhead - 1))];
        left[i] = frame[0];
        right[i] = frame[1];
    }

    // Oldest first from position 0: the order the ring is read in.
    ring = latest;
    lookAheadPosition = 0;
    settleIdle (numSamples);
}

void LoudnessStage::processIdleBehind (float* left, float* right, int numSamples, std::array<float, 2>* held, int numHeld) noexcept
{
    // The stage's input is held[0 .. numHeld) and then the run up to numSamples - numHeld, so its
    // detectors keep the last 48 of those, its ring their last 32, and the output is the ring, the
    // held frames and the run moved on by both delays.
    const auto delay = lookAhead + numHeld;
    const auto moved = numSamples - delay;
    truePeakLeft.storeRun (left, numSamples - numHeld);
    truePeakRight.storeRun (right, numSamples - numHeld);

    std::array<std::array<float, 2>, lookAhead + largestDelayInFront> latest;

    for (int i = 0; i < delay; ++i)
        latest[(size_t) i] = { left[moved + i], right[moved + i] };

    std::memmove (left + delay, left, sizeof (float) * (size_t) moved);
    std::memmove (right + delay, right, sizeof (float) * (size_t) moved);

    for (int i = 0; i < lookAhead; ++i)
    {
        const auto& frame = ring[(size_t) ((lookAheadPosition + i) & (lookAhead - 1))];
        left[i] = frame[0];
        right[i] = frame[1];
    }

    for (int i = 0; i < numHeld; ++i)
    {
        left[lookAhead + i] = held[i][0];
        right[lookAhead + i] = held[i][1];
        held[i] = latest[(size_t) (lookAhead + i)];
    }

    std::copy (latest.begin(), latest.begin() + lookAhead, ring.begin());
    lookAheadPosition = 0;
    settleIdle (numSamples);
}

void LoudnessStage::settleIdle (int numSamples) noexcept
{
    needs.fill (0.0f);
    needAge = (int) needs.size();
    ceilingHoldCounter = std::max (0, ceilingHoldCounter - numSamples);
}
} // namespace Voice
