/*
 * Builds one toggle segment per label and binds them all to one parameter through a
 * ParameterAttachment. A click sends that segment's entry of values to the parameter as a complete
 * gesture. Each change of the parameter, and the initial update, comes back through showValue,
 * which lights the segments whose entry equals the rounded value. resized lays the segments out in
 * equal steps along the chosen direction.
 */
#include "kit/ChoiceButtons.h"

#include "kit/Palettes.h"
#include "kit/Recess.h"

#include <cmath>

namespace
{
constexpr float corner = 2.8f;
}

namespace qvl
{
ChoiceButtons::ChoiceButtons (juce::AudioProcessorValueTreeState& state, const char* parameterId,
                              const juce::StringArray& labels, juce::Colour colour, std::vector<int> buttonValues)
    : values (std::move (buttonValues))
{
    for (int i = 0; i < labels.size(); ++i)
    {
        // Missing entries are filled with the index: three labels with values {5} become {5, 1,
        // 2}.
        if ((size_t) i >= values.size())
            values.push_back (i);

        auto* button = buttons.add (std::make_unique<juce::TextButton> (labels[i]));
        button->getProperties().set ("voiceStyle", "segment");
        button->getProperties().set ("pelkArcColour", (juce::int64) colour.getARGB());

        // JUCE makes no gesture when the parameter already has the value.
        button->onClick = [this, i]
        {
            // A button whose parameter was not found does nothing when clicked.
            if (attachment != nullptr)
                attachment->setValueAsCompleteGesture ((float) values[(size_t) i]);
        };

        addAndMakeVisible (button);
    }

    auto* parameter = state.getParameter (juce::String::fromUTF8 (parameterId));

    if (parameter == nullptr)
    {
        jassertfalse; // choices for a parameter the state does not have stay unbound
        return;
    }

    // sendInitialUpdate lights the segment for the parameter's current value at once.
    attachment = std::make_unique<juce::ParameterAttachment> (*parameter, [this] (float value) { showValue (value); });
    attachment->sendInitialUpdate();
}

ChoiceButtons::~ChoiceButtons() = default;

void ChoiceButtons::showValue (float value)
{
    // Halves go to the even neighbour.
    const auto rounded = (long) std::nearbyint (value);

    // A value that matches no entry leaves every segment unlit. Equal entries light together.
    for (int j = 0; j < buttons.size(); ++j)
        buttons[j]->setToggleState (values[(size_t) j] == rounded, juce::dontSendNotification);
}

void ChoiceButtons::setVertical (bool shouldBeVertical)
{
    vertical = shouldBeVertical;
    resized();
}

void ChoiceButtons::resized()
{
    const auto count = buttons.size();
    // For example, a width of 100 with 3 buttons gives a step of 33, and the last button gets 34.
    // jmax keeps an empty row from dividing by zero.
    const auto step = (vertical ? getHeight() : getWidth()) / juce::jmax (count, 1);
    auto area = getLocalBounds();

    // The rounding remainder goes to the last button.
    for (int i = 0; i < count; ++i)
    {
        if (i == count - 1)
            buttons[i]->setBounds (area);
        else
            buttons[i]->setBounds (vertical ? area.removeFromTop (step) : area.removeFromLeft (step));
    }
}

void ChoiceButtons::paint (juce::Graphics& g)
{
    drawRecess (g, getLocalBounds().toFloat(), corner);

    g.setColour (style::colours::panelEdge);
    // The half-pixel offset centres the one-pixel line on whole pixels. jmax keeps the size from
    // going negative on a zero-sized component.
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (getWidth() - 1, 0), (float) juce::jmax (getHeight() - 1, 0),
                            corner, 1.0f);
}
} // namespace qvl
