#pragma once

namespace Voice
{
// The expander: a model of its side-chain circuit.
class Expander
{
public:
    // The slope of the expander's hardware law; the default ratio is one more than this.
    static double hardwareSlope();

    void prepare (double sampleRate);
    void reset() noexcept;
    void setParameters (float threshold, float ratio, float attackMs, float releaseMs, float range) noexcept;

    // One sample pair in place; returns the gain reduction in dB (>= 0).
    float process (float& left, float& right) noexcept;
};
} // namespace Voice
