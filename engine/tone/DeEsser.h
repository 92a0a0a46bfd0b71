#pragma once

#include "engine/tone/Svf.h"

#include <juce_audio_basics/juce_audio_basics.h>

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

    DeEsser();

    void prepare (double sampleRate);
    void reset() noexcept;

    // Read once per piece: split frequency in Hz, threshold in dB.
    void setParameters (float frequency, float thresholdDb) noexcept;

    // One sample pair in place; bandLeft/bandRight receive the top end before reduction, for the
    // listen switch. Returns the gain reduction in dB.
    float process (float& left, float& right, float& bandLeft, float& bandRight) noexcept;

    // A run of sample pairs in place, exactly as process() one pair after another, the top end into the
    // band buffers; returns the largest reduction.
    float processBlock (float* left, float* right, float* bandLeft, float* bandRight, int numSamples) noexcept;

    // The split frequency the filter is set to now, in Hz.
    float currentSplitFrequency() const noexcept;

    // What the stage does at a frequency, in dB, while it turns the top end down by reductionDb: the
    // analogue split filter the stage is made from, with the top end (input less low-pass) at the
    // reduced gain; 0 dB well below the split frequency, -reductionDb well above it.
    static float responseDb (double frequency, double splitFrequency, float reductionDb) noexcept;

    // The reduction in dB for an averaged top-end power, by the plain law: 10 log10 of the power in
    // single precision, less the threshold, times the slope, at most 60 dB. process() follows it
    // exactly where it gives 0 and to within float rounding elsewhere.
    static float reductionByLaw (float power, float thresholdDb) noexcept;

    // The largest power the law turns into no reduction at a threshold: a power reduces exactly when
    // it is greater. -1 when even the power floor reduces, infinity when nothing does.
    static float powerAtThreshold (float thresholdDb) noexcept;

    // The reduction process() applies above the threshold, and the gain 10^(-0.05 × reduction) of
    // the top end, without library logarithms and powers. thresholdDb is the threshold in dB.
    struct Cut
    {
        float reductionDb, gain;
    };
    static Cut cutFor (float power, float thresholdDb) noexcept;

    // The cut's logarithm and power-of-two tables, built once per process.
    struct Tables;

private:
    void setSplit (float frequency) noexcept;
    void stepGlide() noexcept;
    // process(), for processBlock to have inline as well.
    float processPair (float& left, float& right, float& bandLeft, float& bandRight) noexcept;

    double rate = 44100.0;
    SvfPair split;
    SvfTuning tuning;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> splitFrequency;
    float thresholdDb = 0.0f;
    float thresholdPower = 1.0f;
    float detectCoefficient = 0.0f;
    // Averaged power of the top end, per channel.
    StereoLanes level {};
    const Tables* gainTables = nullptr;
    bool ready = false;
};
} // namespace Voice
