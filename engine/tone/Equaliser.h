#pragma once

#include "engine/tone/Svf.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace Voice
{
// Three parametric bands in series after a 12 dB/octave high-pass. Each band is the analogue band
// circuit of ParametricBand, realised on a state-variable cell: out = x + (e0 - e1) × band-pass.
class Equaliser
{
public:
    struct Band
    {
        float frequency = 1000.0f;
        float bandwidth = 1.0f;
        float gainDb = 0.0f;
    };

    struct Settings
    {
        Band bands[3];
        bool highPass = false;
        float highPassFrequency = 80.0f;
    };

    // Damping of the high-pass: Butterworth.
    static constexpr float highPassDamping = 1.4142135f;

    void prepare (double sampleRate);
    void reset() noexcept;

    // Read once per piece. The first call after prepare places every setting without a glide.
    void setParameters (const Settings& settings) noexcept;

    void process (float& left, float& right) noexcept;

    // A run of sample pairs in place, exactly as process() one pair after another.
    void processBlock (float* left, float* right, int numSamples) noexcept;

    // The centre frequency band b's filter is set to now, in Hz (before the 0.45 fs limit).
    float currentBandFrequency (int band) const noexcept;

private:
    using LinearRamp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    struct BandRamps
    {
        LinearRamp log2Frequency, bandwidth, gainDb;

        bool isSmoothing() const noexcept
        {
            return log2Frequency.isSmoothing() || bandwidth.isSmoothing() || gainDb.isSmoothing();
        }
    };

    // settled: the ramps have arrived, and the coefficients are exactly those of a filter set
    // there; otherwise a cheaper route gives them to within float rounding.
    void setHighPass (float frequency, bool settled) noexcept;
    void setBand (int band, float log2Frequency, float bandwidth, float gainDb, bool settled) noexcept;
    void tuneBand (int band, float log2Frequency, bool settled) noexcept;
    void stepBandRamps() noexcept;
    // process(), for processBlock to have inline as well.
    void processPair (float& left, float& right) noexcept;
    // processBlock once every ramp has arrived.
    void runSettled (float* left, float* right, int numSamples) noexcept;

    SvfPair highPassFilter;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> highPassFrequencyRamp;
    LinearRamp highPassOnRamp;
    double rate = 44100.0;
    SvfTuning tuning;
    std::array<SvfPair, 3> bandFilter;
    std::array<BandRamps, 3> bandRamps;
    float bandMix[3] {};
    // e1 of each band's shape: the damping of its cells.
    float bandDamping[3] {};
    // At least the steps any band ramp still has to go; 0 when all have arrived.
    int bandGlideSteps = 0;
    bool ready = false;
};
} // namespace Voice
