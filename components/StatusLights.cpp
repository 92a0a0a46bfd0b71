/*
 * Draws a row of lights spread evenly across the width, each with its label beneath, and lights at
 * most the selected one with a glow; setSelected changes which one is lit and repaints only when
 * the index really changes.
 */
#include "components/StatusLights.h"

#include "kit/Fonts.h"
#include "kit/Palettes.h"

StatusLights::StatusLights (std::vector<Light> rowOfLights) : lights (std::move (rowOfLights)) {}

void StatusLights::setSelected (int index)
{
    if (index == selected)
        return;

    selected = index;
    repaint();
}

void StatusLights::paint (juce::Graphics& g)
{
    constexpr int side = 11;
    const int n = (int) lights.size();
    const int w = getWidth(), h = getHeight();
    // Each light gets an equal whole-pixel cell; the jmax keeps an empty row from dividing by
    // zero, and the remainder of the width stays empty at the right.
    const int cellWidth = w / juce::jmax (n, 1);
    // The lights sit in the top 18 pixels at most, and the labels fill what lies below.
    const int rowHeight = juce::jmin (h, 18);

    struct Ring
    {
        float inset, size, corner, thickness;
        juce::uint8 alpha;
    };

    // From the outside in: wide and faint to narrow and strong.
    static constexpr Ring rings[] { { 0.75f, 12.5f, 1.75f, 5.5f, 0x02 },
                                    { 0.6f, 12.2f, 1.6f, 4.4f, 0x08 },
                                    { 0.45f, 11.9f, 1.45f, 3.3f, 0x12 },
                                    { 0.3f, 11.6f, 1.3f, 2.2f, 0x21 },
                                    { 0.15f, 11.3f, 1.15f, 1.1f, 0x33 } };

    g.setFont (qvl::style::fonts::printed (10.26f, 1).withExtraKerningFactor (0.1f));

    for (int i = 0; i < n; ++i)
    {
        // Centred in its cell: with a width of 200 and four lights the cells are 50 wide, so light
        // 1 starts at 50 + 19 = 69.
        const auto x = (float) (i * cellWidth + (cellWidth - side) / 2);
        const auto y = (float) ((rowHeight - side) / 2);
        juce::Colour labelColour = qvl::style::colours::faint;

        if (i == selected)
        {
            const auto colour = lights[(size_t) i].colour;

            for (const auto& ring : rings)
            {
                g.setColour (colour.withAlpha (ring.alpha));
                g.drawRoundedRectangle (x - ring.inset, y - ring.inset, ring.size, ring.size, ring.corner, ring.thickness);
            }

            g.setColour (colour);
            g.fillRoundedRectangle (x, y, (float) side, (float) side, 1.0f);
            labelColour = colour;
        }
        else
        {
            g.setColour (juce::Colour (0xff232429));
            g.fillRoundedRectangle (x, y, (float) side, (float) side, 1.0f);
            g.setColour (juce::Colour (0x8c000000));
            // The half-pixel offset puts the one-pixel outline on whole pixels, just inside the
            // 11-pixel square.
            g.drawRoundedRectangle (x + 0.5f, y + 0.5f, 10.0f, 10.0f, 1.0f, 1.0f);
        }

        g.setColour (labelColour);
        g.drawText (lights[(size_t) i].label, i * cellWidth, rowHeight, cellWidth, h - rowHeight,
                    juce::Justification::centredTop, false);
    }
}
