#include "kit/AreaPainter.h"

#include <cmath>

namespace qvl
{
bool AreaPainter::invalidateAll()
{
    areas.clear();
    areas.add (component.getLocalBounds());
    return true;
}

bool AreaPainter::invalidate (const juce::Rectangle<int>& area)
{
    areas.add (area.getIntersection (component.getLocalBounds()));
    return true;
}

void AreaPainter::paint (juce::Graphics& g)
{
    painting.swapWith (areas);
    areas.clear();

    const juce::Graphics::ScopedSaveState state (g);

    if (painting.getNumRectangles() > 1 && g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f)
    {
        // The list holds no overlaps but may cut one repaint into pieces around another: each
        // group of areas that touch becomes its bounds.
        merged.clear();

        for (auto area : painting)
        {
            for (auto other = merged.begin(); other != merged.end();)
            {
                if (other->expanded (1).intersects (area))
                {
                    area = area.getUnion (*other);
                    merged.erase (other);
                    other = merged.begin();
                }
                else
                {
                    ++other;
                }
            }

            merged.push_back (area);
        }

        for (const auto& area : merged)
        {
            const juce::Graphics::ScopedSaveState one (g);

            if (g.reduceClipRegion (area))
                component.paintEntireComponent (g, false);
        }

        for (const auto& area : merged)
            g.excludeClipRegion (area);
    }

    // Whatever the window asks for beyond the areas (or all of it).
    if (! g.isClipEmpty())
        component.paintEntireComponent (g, false);
}

void paintParentBehind (juce::Component& child, juce::Graphics& g, const juce::RectangleList<int>& parts)
{
    auto* parent = child.getParentComponent();

    if (parent == nullptr)
        return;

    // One part at a time: each clips the parent's drawing to a single rectangle, rather than
    // to an edge table as large as all of them.
    for (const auto& part : parts)
    {
        const juce::Graphics::ScopedSaveState state (g);

        if (! g.reduceClipRegion (part))
            continue;

        g.setOrigin (-child.getPosition());
        parent->paint (g);
    }
}

bool clipReaches (const juce::Graphics& g, juce::Rectangle<float> textArea)
{
    return g.clipRegionIntersects (textArea.getSmallestIntegerContainer().expanded (4));
}

juce::RectangleList<int> roundedCorners (juce::Rectangle<int> area, float cornerSize)
{
    const auto side = juce::jmin ((int) std::ceil (cornerSize) + 1, area.getWidth() / 2, area.getHeight() / 2);
    juce::RectangleList<int> corners;

    for (const auto x : { area.getX(), area.getRight() - side })
        for (const auto y : { area.getY(), area.getBottom() - side })
            corners.add ({ x, y, side, side });

    // The rim: the path renderer may leave an edge's pixels a step short of fully covered.
    corners.add (area.withWidth (1));
    corners.add (area.withTrimmedLeft (area.getWidth() - 1));
    corners.add (area.withHeight (1));
    corners.add (area.withTrimmedTop (area.getHeight() - 1));
    return corners;
}
} // namespace qvl
