#pragma once

namespace Voice
{
// The limiter: release network, knee and ratio law, then a peak stage under a fixed ceiling.
class Limiter
{
public:
    void prepare (double sampleRate);
    void reset() noexcept;
    void setParameters (float threshold, float knee, float ratioPosition, float releaseMs) noexcept;

    // One sample pair in place; returns the gain reduction in dB (>= 0).
    float process (float& left, float& right) noexcept;

    // The detector's level above threshold in dB, -100 when cleared.
    float overDb() const noexcept { return levelOverDb; }

private:
    float levelOverDb = -100.0f;
};
} // namespace Voice
