#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace Voice
{
// The input stage's Clarify: finds boxy low-mid build-up in a voice and cuts it, guided by the
// voice's pitch.
class Clarify
{
public:
    void prepare (double sampleRate);
    void reset() noexcept;

    // Read once per piece: the amount 0..100.
    void setAmount (float amount) noexcept;

    void process (juce::AudioBuffer<float>& buffer, int channels, int numSamples) noexcept;

    // The CLARIFY meter's value after a piece.
    float cutMeter() const noexcept;
    // The four band cuts for the stage view; zeros once no voice was heard for a while.
    std::array<float, 4> viewCuts() const noexcept;
};
} // namespace Voice
