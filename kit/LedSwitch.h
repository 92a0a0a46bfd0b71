#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qvl
{
// The square on/off LED with a power glyph that switches a stage. It toggles itself on click;
// its owner binds it to the stage's switch parameter with a ButtonAttachment. An Option-click
// (Alt here) runs onOptionClick instead of toggling, when one is set.
class LedSwitch : public juce::Button
{
public:
    explicit LedSwitch (juce::Colour ledColour);
    ~LedSwitch() override;

    std::function<void()> onOptionClick;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    juce::Colour colour;
    bool optionClickActive = false; // the press ran onOptionClick: its drag and release do nothing

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LedSwitch)
};
} // namespace qvl
