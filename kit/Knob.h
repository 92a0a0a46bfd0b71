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

// Makes the slider a knob's face bound to the parameter: a rotary drag over 270 degrees without a
// text box, the arc colour and bipolar flag for the look-and-feel, the parameter's name as its
// title, and a double-click or Option-click back to the default. Returns the attachment, or null
// when the state has no such parameter (the slider then stays unbound and untitled).
std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>
    makeKnobFace (juce::Slider& slider, juce::AudioProcessorValueTreeState& state, const char* parameterId,
                  juce::Colour arcColour, bool bipolar);

// The glow law every knob follows, once per tick: the flash decays; the target is nothing while
// the slider is disabled, else the strongest of the activity (0..1, shown at most 0.85), the
// flash and a drag; the glow rises quickly and falls slowly towards it. A move the eye can see,
// or going out, is published on the slider as "pelkGlow" and repainted.
void followGlow (juce::Slider& slider, float& glow, float& flash, bool dragging, float level, float seconds);
} // namespace qvl
