#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace qvl
{
// A row (or column) of segment buttons in a sunken well, one per choice of a parameter. A click
// sets that button's value as one complete gesture; the lit segment follows the parameter.
class ChoiceButtons : public juce::Component
{
public:
    // values[i] is the parameter's plain value for button i; missing entries are the indices.
    ChoiceButtons (juce::AudioProcessorValueTreeState& state, const char* parameterId,
                   const juce::StringArray& labels, juce::Colour colour, std::vector<int> values = {});
    ~ChoiceButtons() override;

    // Stacks the buttons top to bottom instead of left to right, and lays them out again.
    void setVertical (bool shouldBeVertical);

    void paint (juce::Graphics&) override;
    void resized() override;

    // The segments, in label order.
    juce::OwnedArray<juce::TextButton> buttons;

private:
    void showValue (float value);

    std::vector<int> values;
    bool vertical = false;
    // Declared after the buttons, so it goes before them.
    std::unique_ptr<juce::ParameterAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChoiceButtons)
};
} // namespace qvl
