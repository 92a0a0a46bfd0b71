#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// A row of labelled square lights of which at most one is lit, with a glow.
class StatusLights : public juce::Component
{
public:
    struct Light
    {
        juce::String label;
        juce::Colour colour;
    };

    explicit StatusLights (std::vector<Light> lights);

    // The index of the lit light; -1 lights none.
    void setSelected (int index);

    void paint (juce::Graphics&) override;

    const std::vector<Light> lights;
    int selected = -1;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusLights)
};
