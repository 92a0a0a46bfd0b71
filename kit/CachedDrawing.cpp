#include "kit/CachedDrawing.h"

#include <cmath>

namespace qvl
{
void CachedDrawing::draw (juce::Graphics& g, juce::Rectangle<int> area, juce::uint64 key,
                          const std::function<void (juce::Graphics&)>& drawing)
{
    if (area.isEmpty())
        return;

    // At a whole scale the image's pixels fall on the screen's; at any other (a zoom of 125 %) the
    // area's edges may fall between them, where a copy would blur what drawing gets crisp.
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();

    if (scale < 1.0f || scale != std::floor (scale))
    {
        image = {};
        drawing (g);
        return;
    }

    if (! image.isValid() || key != cachedKey || area != cachedArea || scale != cachedScale)
    {
        image = juce::Image (opaque ? juce::Image::RGB : juce::Image::ARGB, juce::roundToInt ((float) area.getWidth() * scale),
                             juce::roundToInt ((float) area.getHeight() * scale), true);
        cachedArea = area;
        cachedScale = scale;
        cachedKey = key;

        juce::Graphics cached (image);
        cached.addTransform (juce::AffineTransform::translation ((float) -area.getX(), (float) -area.getY()).scaled (scale));
        drawing (cached);
    }

    // Only the part the clip reaches: JUCE clips an image through an edge table as tall as the image,
    // which would make a meter's repaint over a panel's picture cost the panel's height.
    const auto visible = area.getIntersection (g.getClipBounds());

    if (visible.isEmpty())
        return;

    const auto part = ((visible - area.getPosition()).toFloat() * scale).toNearestInt();

    // At a scale of 1 this is a copy of whole pixels.
    const juce::Graphics::ScopedSaveState state (g);
    g.setOpacity (1.0f);
    g.drawImageTransformed (image.getClippedImage (part),
                            juce::AffineTransform::scale (1.0f / scale).translated ((float) visible.getX(), (float) visible.getY()));
}
} // namespace qvl
