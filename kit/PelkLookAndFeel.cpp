/*
 * Implements the base look-and-feel. The constructor loads the palette into JUCE's colour table
 * and sets the default sans-serif face. The drawing overrides then read each component's state to
 * pick colours: toggle, hover and press, plus a "pelkWarning" property that switches a button to
 * the warning colour. The font getters return embedded faces, either at fixed sizes or at sizes
 * derived from the button height.
 */
#include "kit/PelkLookAndFeel.h"

#include "kit/Fonts.h"
#include "kit/Palettes.h"

namespace
{
// A component without the property counts as not warning.
bool isWarning (const juce::Component& c)
{
    return (bool) c.getProperties().getWithDefault ("pelkWarning", false);
}

// Shifts the origin by half a pixel and shrinks each side by one, so a 1-pixel stroke centred on
// the edge stays inside the bounds. For example, a 40×20 area becomes x+0.5, y+0.5, 39×19. The
// jmax stops a zero-size area from going negative.
juce::Rectangle<float> insetByHalfAPixel (juce::Rectangle<float> r)
{
    return { r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (0.0f, r.getWidth() - 1.0f), juce::jmax (0.0f, r.getHeight() - 1.0f) };
}
} // namespace

namespace pelk
{
LookAndFeel::LookAndFeel()
{
    setColour (juce::ResizableWindow::backgroundColourId, colours::background);
    setColour (juce::Label::textColourId, colours::textPrimary);
    setColour (juce::PopupMenu::backgroundColourId, colours::panel);
    setColour (juce::PopupMenu::textColourId, colours::textPrimary);
    // Sets the highlight to the accent at alpha 0x40 of 0xFF, so the menu text stays readable over
    // it.
    setColour (juce::PopupMenu::highlightedBackgroundColourId, colours::accent.withAlpha ((juce::uint8) 0x40));
    setColour (juce::TooltipWindow::backgroundColourId, colours::panel);
    setColour (juce::TooltipWindow::textColourId, colours::textPrimary);

    setDefaultSansSerifTypeface (fonts::sansTypeface (fonts::Regular));
}

LookAndFeel::~LookAndFeel() = default;

void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                        bool highlighted, bool down)
{
    const auto pill = insetByHalfAPixel (button.getLocalBounds().toFloat());
    // A radius of half the height makes both ends of the pill fully round.
    const auto corner = pill.getHeight() / 2.0f;
    const auto warning = isWarning (button);

    // Warning takes precedence over the toggle state, so a toggled warning button still draws in
    // the warning colour.
    if (warning || button.getToggleState())
    {
        const auto base = warning ? colours::warning : colours::accent;
        // Fill alpha rises from 0x2E at rest to 0x3D on hover and 0x52 when pressed. The outline
        // that follows uses the opaque base colour.
        g.setColour (base.withAlpha ((juce::uint8) (down ? 0x52 : highlighted ? 0x3D : 0x2E)));
        g.fillRoundedRectangle (pill, corner);
        g.setColour (base);
    }
    else
    {
        // An untoggled button has no fill at rest and only a faint wash on hover or press.
        g.setColour (colours::textPrimary.withAlpha (down ? 0.1f : highlighted ? 0.05f : 0.0f));
        g.fillRoundedRectangle (pill, corner);
        g.setColour (highlighted ? colours::textMuted : colours::outline);
    }

    g.drawRoundedRectangle (pill, corner, 1.0f);
}

void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto height = (float) button.getHeight();
    // Sets the size to 0.42 of the button height, capped at 12. A 20-pixel button gets 8.4 and a
    // 40-pixel one gets 12.
    g.setFont (fonts::sans (juce::jmin (0.42f * height, 12.0f), fonts::SemiBold).withExtraKerningFactor (0.12f));

    if (isWarning (button))
        g.setColour (colours::warning.brighter (0.3f));
    else if (button.getToggleState())
        g.setColour (colours::accent.brighter (0.3f));
    else
        g.setColour (colours::textPrimary.withAlpha (0.7f));

    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, false);
}

void LookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                    float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                    juce::Slider& slider)
{
    // Only the bar styles are drawn here; every other style is drawn by the V4 base.
    if (style != juce::Slider::LinearBar && style != juce::Slider::LinearBarVertical)
    {
        juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    // The value shows only as the slider's text.
    const auto bar = insetByHalfAPixel (juce::Rectangle<int> (x, y, width, height).toFloat());
    const auto corner = bar.getHeight() / 2.0f;
    // Lights the bar only when it is enabled and hovered or being dragged.
    const auto lit = slider.isEnabled() && slider.isMouseOverOrDragging();

    if (lit)
    {
        g.setColour (colours::textPrimary.withAlpha ((juce::uint8) 0x0F));
        g.fillRoundedRectangle (bar, corner);
    }

    g.setColour (lit ? colours::textMuted : colours::outline);
    g.drawRoundedRectangle (bar, corner, 1.0f);
}

juce::Label* LookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // Restyles the label the base class creates. The TextEditor colours take effect while the
    // value is being edited.
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);

    label->setFont (fonts::sans (13.0f, fonts::Regular));
    label->setJustificationType (juce::Justification::centred);
    label->setColour (juce::Label::textColourId, colours::textPrimary);
    label->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    label->setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    label->setColour (juce::TextEditor::backgroundColourId, colours::panel);
    label->setColour (juce::TextEditor::textColourId, colours::textPrimary);
    label->setColour (juce::TextEditor::highlightColourId, colours::accent.withAlpha ((juce::uint8) 0x59));
    label->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    label->setColour (juce::TextEditor::focusedOutlineColourId, colours::accent);

    return label;
}

juce::Font LookAndFeel::getPopupMenuFont()
{
    return fonts::sans (17.0f, fonts::Regular);
}

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // Sets the size to 0.6 of the button height, capped at 16. A 20-pixel button gets 12.
    return fonts::sans (juce::jmin (16.0f, 0.6f * (float) buttonHeight), fonts::Regular);
}

juce::Font LookAndFeel::getAlertWindowTitleFont()
{
    return fonts::sans (18.0f, fonts::Bold);
}

juce::Font LookAndFeel::getAlertWindowMessageFont()
{
    return fonts::sans (16.0f, fonts::Regular);
}

juce::Font LookAndFeel::getAlertWindowFont()
{
    return fonts::sans (14.0f, fonts::Regular);
}
} // namespace pelk
