#pragma once

namespace Voice
{
// The compressor: a model of its two-stage side-chain circuit.
class Compressor
{
public:
    void prepare (double sampleRate);
    void reset() noexcept;
    void setParameters (float threshold, float ratio, float attackMs, float releaseMs, float makeupDb) noexcept;

    // One sample pair in place; returns the gain reduction in dB (>= 0).
    float process (float& left, float& right) noexcept;
};
} // namespace Voice
