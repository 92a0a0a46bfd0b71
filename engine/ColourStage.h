#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <vector>

namespace Voice
{
// Soft clip at the rail: untouched up to the knee (-1.2 dBFS), then bent towards the ceiling
// (-0.2 dBFS), which it never passes.
float railClip (float x) noexcept;

// The input stage's Colour: a saturating stage run 4x oversampled, with a clean path delayed
// to match. Delays the signal by latencyInSamples() whichever path is heard.
class ColourStage
{
public:
    static constexpr int maxLatency = 16;

    enum Colour
    {
        clean = 0,
        tube = 1,
        solidState = 2
    };

    void prepare (double newSampleRate, int blockSize);
    void reset() noexcept;

    // Read once per piece: the colour choice and the drive 0..100.
    void setParameters (int colour, float driveAmount) noexcept;
    // Puts the colour weights and the drive ramp on the current settings at once.
    void settle() noexcept;

    void process (juce::AudioBuffer<float>& buffer, int channels, int numSamples) noexcept;

    // While the stage is skipped: keeps the clean delay lines fed with what would have entered,
    // so that the stage takes up again without replaying old samples. The buffer is not changed.
    void followInput (const juce::AudioBuffer<float>& buffer, int channels, int numSamples) noexcept;

    int latencyInSamples() const noexcept { return latency; }

    // Biased tanh, moved back through zero with unity slope there: even harmonics.
    static float tubeCurve (float x) noexcept;
    // Unity slope at zero, approaching +-1: odd harmonics.
    static float solidCurve (float x) noexcept;

private:
    void processChunk (float* const* channelData, int channels, int numSamples) noexcept;
    void delayClean (float* const* channelData, int channels, int numSamples) noexcept;

    double sampleRate = 44100.0;
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
    juce::AudioBuffer<float> cleanBuffer;
    std::vector<float> tubeWeights, solidWeights, driveGains;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> tubeWeight, solidWeight, drive;
    float dcCoefficient = 0.0f;
    float dcIn[2] {};
    float dcOut[2] {};
    bool saturating = false;
    int latency = 0;
    float delayLines[2][maxLatency] {};
    int delayIndex[2] {};

    int capacity = 0;
    float lastDrive = -1.0f;
    float lastDriveGain = 1.0f;
};
} // namespace Voice
