#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace qvl
{
// A parameter knob: a rotary slider bound to one parameter, its label above and the parameter's
// value text below. The look-and-feel draws the face from the slider's properties
// ("pelkArcColour", "pelkBipolar", "pelkGlow"); the knob draws its two texts and follows a glow
// that shows how busy the controlled stage is, and flashes on value changes and drags.
class Knob : public juce::Component
{
public:
    Knob (juce::AudioProcessorValueTreeState& state, const char* parameterId, const juce::String& label,
          juce::Colour arcColour, bool bipolar);
    ~Knob() override;

    // Called once per refresh tick with the stage's activity (nominally 0..1) and the seconds
    // since the previous call.
    void updateGlow (float level, float seconds);

    void paint (juce::Graphics&) override;
    void resized() override;

    // Panels disable it when the control does not apply, and then repaint the knob.
    juce::Slider slider;

private:
    struct Layout
    {
        juce::Rectangle<int> labelBand;
        juce::Rectangle<float> valueBox;
        juce::Rectangle<int> sliderBounds;
    };

    Layout layOut() const;

    juce::String label;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    bool dragging = false;
    float flash = 0.0f;
    float glow = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
} // namespace qvl
