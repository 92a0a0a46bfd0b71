#pragma once

namespace Voice
{
// Auto mode's ride, once per 100 ms block: tracks the level of speech (fast up, slow down),
// ignores pauses, and moves an offset towards the target by at most 0.3 dB per block, pulling
// back while the ceiling limiter has to take much away.
class LoudnessRide
{
public:
    static constexpr float offsetLimitDb = 18.0f;

    // Speech tracking and powers forgotten; the offset is left alone.
    void clearTracking() noexcept;

    // One block: its momentary loudness, the gain applied to it, the target, and the block's
    // energy before and after the ceiling limiter. Moves offsetDb.
    void runBlock (float momentaryLufs, float appliedGainDb, float targetLufs, double preCeilingSum, double postCeilingSum) noexcept;

    // The tracked speech loudness at the output, -100 when there is none.
    float ridingLufs() const noexcept;

    float offsetDb = 0.0f;
    bool voiced = false;
    bool atCeiling = false;

private:
    float speechLevel = -30.0f;
    double speechPower = 0.0;
    double preCeilingPower = 0.0;
    double postCeilingPower = 0.0;
    bool speechLevelStarted = false;
    bool powersStarted = false;
};
} // namespace Voice
