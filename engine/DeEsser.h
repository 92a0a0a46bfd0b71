#pragma once

namespace Voice
{
// Splits the voice at a frequency and turns the top end down when it is too loud.
class DeEsser
{
public:
    void prepare (double sampleRate);
    void reset() noexcept;

    // Read once per piece: split frequency in Hz, threshold in dB.
    void setParameters (float frequency, float thresholdDb) noexcept;

    // One sample pair in place; bandLeft/bandRight receive the top end for the listen switch.
    // Returns the gain reduction in dB.
    float process (float& left, float& right, float& bandLeft, float& bandRight) noexcept;
};
} // namespace Voice
