#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace Voice
{
// The input stage's Colour: a saturating stage run 4x oversampled, with a clean path delayed
// to match. Delays the signal by latency() samples whichever path is heard.
class ColourStage
{
public:
    void prepare (double sampleRate, int blockSize);
    void reset() noexcept;

    // Read once per piece: the colour choice and the drive 0..100.
    void setParameters (int colour, float drive) noexcept;
    // Puts the colour weights and the drive ramp on the current settings at once.
    void settle() noexcept;

    void process (juce::AudioBuffer<float>& buffer, int channels, int numSamples) noexcept;

    int latency() const noexcept { return latencySamples; }

private:
    int latencySamples = 0;
};
} // namespace Voice
