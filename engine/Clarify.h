#pragma once

#include "engine/PitchTracker.h"
#include "engine/Svf.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace Voice
{
// The input stage's Clarify: finds boxy low-mid build-up in a voice and cuts it, guided by the
// voice's pitch. Four bands (170, 250, 370, 550 Hz) are compared, level per hertz, with the
// presence region (1-4 kHz); a band louder than its allowance is cut with a bell, by at most
// 9 dB, and only once a voice has been heard. A band holding the fundamental is spared.
class Clarify
{
public:
    static constexpr int numBands = 4;

    void prepare (double newSampleRate);
    void reset() noexcept;

    // Read once per piece: the amount 0..100.
    void setAmount (float percent) noexcept;

    void process (juce::AudioBuffer<float>& buffer, int channels, int numSamples) noexcept;

    // The CLARIFY meter's value after a piece.
    float cutMeter() const noexcept;
    // The four band cuts for the stage view; zeros once no voice was heard for a while.
    std::array<float, numBands> viewCuts() const noexcept;

    const PitchTracker& pitch() const noexcept { return pitchTracker; }

private:
    void updateCutTargets() noexcept;
    void recoverFromOverflow() noexcept;

    PitchTracker pitchTracker;
    double sampleRate = 0.0;
    float averageCoefficient = 0.0f;
    float cutCoefficient = 0.0f;
    float fastCoefficient = 0.0f;
    float peakCoefficient = 0.0f;
    float amount = 0.0f;
    // -55 dB as a power, and -24 dB as a power ratio under the recent peak.
    float gateAbsolute = 3.1622778e-6f;
    float gateRelative = 0.0039810706f;
    // Per band: first section channel 0 and 1, second section channel 0 and 1.
    Svf analysis[numBands * 4];
    // Per band: channel 0 and 1.
    Svf cutFilters[numBands * 2];
    // The Q 0.5412 section for channel 0 and 1, then the Q 1.3066 section.
    Svf referenceHighPass[4];
    Svf referenceLowPass[2];
    // 6.4 / (pi f): the reciprocal of each analysis band's noise bandwidth.
    float bandScale[numBands] { 0.011983431f, 0.0081487326f, 0.0055059008f, 0.0037039695f };
    // The reciprocal of the reference's 3000 Hz width.
    float referenceScale = 0.00033333333f;
    float bandEnergy[numBands] {};
    float cutTarget[numBands] {};
    float cut[numBands] {};
    float referenceEnergy = 0.0f;
    float fastPower = 0.0f;
    float peakPower = 0.0f;
    float voicedSamples = 0.0f;
    int analysisCountdown = 0;
    int holdLength = 0;
    int holdCounter = 0;
};
} // namespace Voice
