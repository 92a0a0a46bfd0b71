/*
 * Draws a sunken well: drawRecess lays a vertical gradient from a darker well colour down to the
 * plain one, then calls drawRecessWalls, which clips to the rounded rectangle and layers dark top
 * and left fades, faint light lips along the bottom and right edges, and a dark rim.
 */
#include "kit/Recess.h"

#include "kit/Palettes.h"

namespace qvl
{
void drawRecess (juce::Graphics& g, juce::Rectangle<float> r, float corner)
{
    constexpr float shadedPart = 0.55f; // of the height, from the top edge down
    g.setGradientFill (juce::ColourGradient::vertical (style::colours::well.darker (0.55f), r.getY(),
                                                       style::colours::well, r.getY() + shadedPart * r.getHeight()));
    g.fillRoundedRectangle (r, corner);

    drawRecessWalls (g, r, corner);
}

void drawRecessWalls (juce::Graphics& g, juce::Rectangle<float> r, float corner)
{
    constexpr float topWallMax = 11.0f, leftWallMax = 7.0f;
    // Restores the clip and fill once the walls are drawn.
    const juce::Graphics::ScopedSaveState saved (g);

    juce::Path well;
    well.addRoundedRectangle (r, corner);
    g.reduceClipRegion (well);

    // The top fade covers at most 11 pixels and at most half the height: a 10-pixel well gets 5.
    const auto top = juce::jmax (0.0f, juce::jmin (0.5f * r.getHeight(), topWallMax));
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0x9E000000), r.getY(), juce::Colour (0x00000000), r.getY() + top));
    g.fillRect (r.withHeight (top));

    // A 10-pixel-wide well gets a 4-pixel left fade (40 percent, under 7).
    const auto left = juce::jmax (0.0f, juce::jmin (0.4f * r.getWidth(), leftWallMax));
    g.setGradientFill (juce::ColourGradient::horizontal (juce::Colour (0x4C000000), r.getX(), juce::Colour (0x00000000), r.getX() + left));
    g.fillRect (r.withWidth (left));

    g.setColour (juce::Colour (0x13FFFFFF));
    g.fillRect (r.withTop (r.getBottom() - 1.0f));
    g.setColour (juce::Colour (0x09FFFFFF));
    g.fillRect (r.withLeft (r.getRight() - 1.0f));

    g.setColour (juce::Colour (0x8C000000));
    // Inset half a pixel so the 1-pixel rim falls on whole pixels inside the well; jmax keeps its
    // size from going negative.
    g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (r.getWidth() - 1.0f, 0.0f),
                            juce::jmax (r.getHeight() - 1.0f, 0.0f), corner, 1.0f);
}
} // namespace qvl
