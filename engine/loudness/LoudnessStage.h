#pragma once

#include "engine/loudness/InterSamplePeak.h"

#include <array>
#include <cstddef>

namespace Voice
{
// The loudness stage's signal path: a true-peak ceiling limiter behind a 32-sample look-ahead.
// The look-ahead is always in the path; the limiter's share of the output follows a weight,
// so with weight 0 the stage is a pure delay.
class LoudnessStage
{
public:
    static constexpr int lookAhead = 32;

    void prepare (double sampleRate, int blockSize);

    // Reduction, hold, detector histories and look-ahead ring cleared.
    void reset() noexcept;

    // Reduction and hold dropped, as when the stage comes back on; the delay line keeps its contents.
    void restartReduction() noexcept;

    // Ceiling in dBTP; the limiter works 0.1 dB under it.
    void setCeiling (float ceilingDb) noexcept;

    // One sample pair in place, after the chain's final gain; weight is the limiter's share.
    void process (float& left, float& right, float weight) noexcept;

    // process over a stretch of pairs in place, with one weight for all of them.
    void processBlock (float* left, float* right, int numSamples, float weight) noexcept;

    // Whether the stage, given no share, is now a pure delay: no reduction left to release and no
    // recent peak that could raise one.
    bool isIdle() const noexcept { return ceilingReductionDb == 0.0f && needAge >= (int) needs.size(); }

    // processBlock with weight 0 on a stage that isIdle: the look-ahead delay, with the detectors'
    // histories kept for when the limiter comes back.
    void processIdle (float* left, float* right, int numSamples) noexcept;

    // The longest delay processIdleBehind takes in front of the stage, in frames.
    static constexpr int largestDelayInFront = 16;

    // processIdle for a run that reaches the stage through a delay of a few frames in front of it:
    // the stage takes the delay's frames (oldest first) and then the run without its last
    // numHeld frames, which it leaves in held for the delay. Both delays are one move of the
    // samples instead of two. Needs numSamples >= InterSamplePeak::taps + numHeld and
    // 0 < numHeld <= largestDelayInFront.
    void processIdleBehind (float* left, float* right, int numSamples, std::array<float, 2>* held, int numHeld) noexcept;

    float limitDb() const noexcept { return ceilingLimitDb; }
    float limit() const noexcept { return ceilingLimit; }
    float reductionDb() const noexcept { return ceilingReductionDb; }

private:
    // What an idle run leaves: no need in the look-ahead, the hold counted down.
    void settleIdle (int numSamples) noexcept;

    // process's body, kept inline in both callers so the stretch loop holds its state in registers.
    [[gnu::always_inline]] inline void step (float& left, float& right, float weight) noexcept;

    float ceilingLimitDb = -1.1f;
    float ceilingLimit = 0.88104987f;
    float clipStart = 0.86099375f;
    InterSamplePeak truePeakLeft, truePeakRight;
    std::array<std::array<float, 2>, lookAhead> ring {};
    // Reduction each of the last eight samples needs, dB: the detector sees a peak up to eight
    // interpolated points wide, so the largest need of eight covers it.
    std::array<float, 8> needs {};
    // Samples since the last positive need.
    int needAge = 8;
    int lookAheadPosition = 0;
    float ceilingRelease = 0.0f;
    float ceilingReductionDb = 0.0f;
    int ceilingHoldSamples = 0;
    int ceilingHoldCounter = 0;
};
} // namespace Voice
