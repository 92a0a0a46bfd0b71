/*
 * Parses the two embedded SVG wordmarks and draws the block one, scaled by the ratio of the
 * block's height to the plain one's so its letters stand as tall as the area. drawLogo keeps the
 * parsed drawables in function statics and passes them to drawWordmark, which works on any pair it
 * is given.
 */
#include "kit/Logo.h"

#include <QvlAssets.h>

namespace qvl::style
{
std::unique_ptr<juce::Drawable> parseWordmark (const char* data, int size)
{
    if (data == nullptr || size <= 0 || data[0] == 0)
        return {};

    if (const auto xml = juce::parseXML (juce::String::fromUTF8 (data, size)))
        return juce::Drawable::createFromSVG (*xml);

    return {};
}

juce::Rectangle<float> drawWordmark (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour,
                                     const juce::Drawable* plain, const juce::Drawable* block)
{
    if (plain == nullptr || block == nullptr)
        return area;

    const auto boundsOf = [] (const juce::Drawable& d) { return d.getDrawableBounds().transformedBy (d.getTransform()); };
    const auto blockBounds = boundsOf (*block);
    // Example: a block 30 tall over a plain mark 20 tall gives 1.5; an area 100 by 20 then gets a
    // box 150 by 30 starting 5 above the area, and the returned letters are 20 tall.
    const auto ratio = blockBounds.getHeight() / boundsOf (*plain).getHeight();

    // A plain wordmark of zero height makes the ratio infinite or not a number, caught here.
    if (! std::isfinite (ratio) || ratio <= 0.0f)
        return area;

    const juce::Rectangle<float> box { area.getX(), area.getY() + (area.getHeight() - ratio * area.getHeight()) / 2.0f,
                                       ratio * area.getWidth(), ratio * area.getHeight() };

    const juce::RectanglePlacement placement (juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid);
    const auto drawn = placement.appliedTo (blockBounds, box);

    if (! drawn.isEmpty())
    {
        // The parser turns "currentColor" into opaque black.
        const auto copy = block->createCopy();
        // A copy is recoloured so the shared parsed drawable keeps its black for the next call's
        // colour.
        copy->replaceColour (juce::Colours::black, colour);
        copy->drawWithin (g, drawn, placement, 1.0f);
    }

    // Dividing back by the ratio gives the letters' height inside the drawn block, centred on it.
    const auto lettersHeight = drawn.getHeight() / ratio;
    return { drawn.getX(), drawn.getCentreY() - lettersHeight / 2.0f, drawn.getWidth(), lettersHeight };
}

juce::Rectangle<float> drawLogo (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    // Parsed once; a wordmark that does not parse stays missing and is not parsed again.
    static const std::unique_ptr<juce::Drawable> plain = parseWordmark (QvlAssets::Quorvelwordmark_svg, QvlAssets::Quorvelwordmark_svgSize);
    static const std::unique_ptr<juce::Drawable> logo = parseWordmark (QvlAssets::Quorvelblockwordmark_svg, QvlAssets::Quorvelblockwordmark_svgSize);

    return drawWordmark (g, area, colour, plain.get(), logo.get());
}
} // namespace qvl::style
