#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace Slim
{
// A rotary slider that answers the mouse only inside its face, so a press beside it reaches the
// tile underneath.
class RoundSlider : public juce::Slider
{
public:
    RoundSlider() = default;

    bool hitTest (int x, int y) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoundSlider)
};

// A slim tile's knob, 60 x 75: its caption above the face, the parameter's value text below. It
// glows with the activity of what it controls, flashes on value changes and glows fully while
// dragged.
class Knob : public juce::Component
{
public:
    Knob (juce::AudioProcessorValueTreeState& state, const char* paramID, const juce::String& label,
          juce::Colour colour, bool bipolar);
    ~Knob() override;

    // Once per tick with the activity (nominally 0..1) and the seconds since the previous tick.
    void updateGlow (float level, float seconds);

    void paint (juce::Graphics&) override;
    void resized() override;

    const juce::String& getLabel() const noexcept { return label; }

    RoundSlider slider;

private:
    juce::String label;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    bool dragging = false;
    float flash = 0.0f;
    float glow = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
} // namespace Slim
