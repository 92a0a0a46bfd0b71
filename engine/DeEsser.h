#pragma once

#include "engine/Svf.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace Voice
{
// Splits the voice at a frequency and turns the top end down when it is too loud: about half a
// decibel for every decibel above the threshold, on both channels together.
class DeEsser
{
public:
    // Damping of the split filter (Q 0.72).
    static constexpr float splitDamping = 1.3888888f;
    // Decibels of reduction per decibel of top end above the threshold.
    static constexpr float reductionSlope = 0.46958819f;
    static constexpr float maximumReductionDb = 60.0f;

    void prepare (double sampleRate);
    void reset() noexcept;

    // Read once per piece: split frequency in Hz, threshold in dB.
    void setParameters (float frequency, float thresholdDb) noexcept;

    // One sample pair in place; bandLeft/bandRight receive the top end before reduction, for the
    // listen switch. Returns the gain reduction in dB.
    float process (float& left, float& right, float& bandLeft, float& bandRight) noexcept;

    // The split frequency the filter is set to now, in Hz.
    float currentSplitFrequency() const noexcept;

private:
    void setSplit (float frequency) noexcept;

    double rate = 44100.0;
    std::array<Svf, 2> split;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> splitFrequency;
    float thresholdDb = 0.0f;
    float detectCoefficient = 0.0f;
    float level[2] {};
    bool ready = false;
};
} // namespace Voice
