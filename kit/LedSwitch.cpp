/*
 * Draws and drives the square LED switch of a stage. Clicks toggle the state through juce::Button,
 * except for an Alt press while onOptionClick is set. That press runs the callback at once and
 * swallows the rest of its gesture. Switched on, paintButton draws a lit square with two coloured
 * shadows and a dark power glyph. Switched off, it draws a dimmed square with a coloured glyph and
 * a dark outline.
 */
#include "kit/LedSwitch.h"

#include "kit/ShadowCache.h"

namespace
{
constexpr float ledSize = 15.0f, corner = 1.8f;

juce::Path powerGlyph (juce::Point<float> centre)
{
    constexpr float radius = 3.9f;
    constexpr float gapHalf = 0.22f * juce::MathConstants<float>::pi; // the gap is at the top
    juce::Path glyph;
    // JUCE measures arc angles clockwise from twelve o'clock, so the arc leaves a gap of gapHalf
    // either side of the top, where the stem below stands.
    glyph.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, gapHalf, juce::MathConstants<float>::twoPi - gapHalf, true);
    glyph.startNewSubPath (centre.x, centre.y - 5.07f);
    glyph.lineTo (centre.x, centre.y - 0.39f);
    return glyph;
}
} // namespace

namespace qvl
{
LedSwitch::LedSwitch (juce::Colour ledColour)
    : juce::Button ("In"), colour (ledColour)
{
    setClickingTogglesState (true);
}

LedSwitch::~LedSwitch() = default;

void LedSwitch::mouseDown (const juce::MouseEvent& e)
{
    // Decided once per press and held until mouseUp, so releasing Alt during the drag does not
    // hand the gesture back to the button.
    optionClickActive = e.mods.isAltDown() && onOptionClick != nullptr;

    if (optionClickActive)
        onOptionClick();
    else
        juce::Button::mouseDown (e);
}

void LedSwitch::mouseDrag (const juce::MouseEvent& e)
{
    if (! optionClickActive)
        juce::Button::mouseDrag (e);
}

void LedSwitch::mouseUp (const juce::MouseEvent& e)
{
    if (! optionClickActive)
        juce::Button::mouseUp (e);

    // Cleared after every release so the next press decides afresh.
    optionClickActive = false;
}

void LedSwitch::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const juce::Rectangle<float> led { ((float) getWidth() - ledSize) / 2.0f, ((float) getHeight() - ledSize) / 2.0f,
                                       ledSize, ledSize };
    const juce::PathStrokeType glyphStroke (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    if (getToggleState())
    {
        juce::Path square;
        square.addRoundedRectangle (led, corner);
        // A wide soft shadow and a tight one that strengthens on hover together make the lit glow.
        drawShadowForPath (g, juce::DropShadow (colour.withAlpha ((juce::uint8) 0x8C), 16, {}), square);
        drawShadowForPath (g, juce::DropShadow (colour.withAlpha ((juce::uint8) (highlighted ? 0xFF : 0xD9)), 7, {}), square);

        auto face = highlighted ? colour.brighter (0.15f) : colour;
        g.setColour (down ? face.darker (0.15f) : face);
        g.fillRoundedRectangle (led, corner);

        g.setColour (juce::Colour (0xCC15161A));
        g.strokePath (powerGlyph (led.getCentre()), glyphStroke);
        return;
    }

    const auto face = colour.withAlpha ((juce::uint8) (highlighted ? 0x47 : 0x29))
                          .overlaidWith (juce::Colours::black.withAlpha ((juce::uint8) 0x59));
    g.setColour (face);
    g.fillRoundedRectangle (led, corner);

    g.setColour (colour.withAlpha ((juce::uint8) (highlighted ? 0xBF : 0x73)));
    g.strokePath (powerGlyph (led.getCentre()), glyphStroke);

    g.setColour (juce::Colour (0x4C000000));
    // Inset by half a pixel so the one-pixel stroke covers whole pixels.
    g.drawRoundedRectangle (led.getX() + 0.5f, led.getY() + 0.5f, ledSize - 1.0f, ledSize - 1.0f, corner, 1.0f);
}
} // namespace qvl
