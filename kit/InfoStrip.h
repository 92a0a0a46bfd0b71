#pragma once

#include "kit/InfoSettings.h"
#include "kit/Palettes.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace pelk
{
// A one-line strip that explains the control under the mouse anywhere inside a root component:
// the title and text set with pelk::setHelp on the control or its nearest ancestor below the
// root. The help button at its left switches the strip off and on for every program of the
// family at once (pelk::detail::InfoSettings). The owner adds it as a child and sets its bounds.
class InfoStrip : public juce::Component,
                  private juce::Timer,
                  private juce::ChangeListener
{
public:
    explicit InfoStrip (juce::Component& root);
    ~InfoStrip() override;

    // Stores the four colours and repaints.
    void setColours (juce::Colour name, juce::Colour text, juce::Colour line, juce::Colour button);

    // The component whose help belongs to the mouse position, or null: the mouse is over another
    // window, outside the root, or over nothing below the root that has help.
    juce::Component* helpUnderMouse() const;

    // One look at the mouse (the 66 ms timer's work): repaints the text area when the shown help
    // or the active state changed.
    void tick();

    const juce::String& getShownName() const noexcept { return shownName; }
    const juce::String& getShownText() const noexcept { return shownText; }

    // Whether the strip showed help at the last tick: while it is on, or over its own help button.
    bool isShownActive() const noexcept { return shownActive; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    // An owner that changes these repaints the strip.
    juce::Colour nameColour = colours::accent;         // help title; lit help-button glyph
    juce::Colour textColour = colours::textMuted;      // help text and the idle hint
    juce::Colour lineColour = colours::divider;        // the divider line
    juce::Colour buttonColour = colours::textPrimary;  // the unlit help-button glyph
    bool infoGlyph = false;                             // the help button shows "i" instead of "?"

private:
    class HelpButton : public juce::Button
    {
    public:
        HelpButton();
        ~HelpButton() override;

        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpButton)
    };

    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    juce::Component& root;
    juce::SharedResourcePointer<detail::InfoSettings> infoSettings;
    HelpButton helpButton;
    juce::Rectangle<int> textArea;
    juce::String shownName;
    juce::String shownText;
    bool shownActive = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoStrip)
};
} // namespace pelk
