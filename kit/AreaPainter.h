#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace qvl
{
// Paints a component's repaints one area at a time. A window paints every area asked for since
// its last paint in one pass, clipped to the list of them; JUCE's software renderer clips each
// shape and image to that list through an edge table as tall as the list's bounds, which costs most
// when the areas are many and far apart (a meter here, a knob there, across a wide editor). One pass
// per area clips each drawing to a single rectangle instead; areas that touch are painted as one,
// so that no child is painted twice in a frame. Installed as the component's cached image, it
// caches nothing: it only keeps the areas the component and its children asked for, and paints
// anything else the window asks for (an exposed part) in one more pass. At a pixel scale other
// than 1 an area's edges could fall between pixels, so it paints in one pass there.
class AreaPainter : public juce::CachedComponentImage
{
public:
    explicit AreaPainter (juce::Component& owner) : component (owner) {}

    void paint (juce::Graphics&) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override { areas.clear(); }

private:
    juce::Component& component;
    juce::RectangleList<int> areas, painting;
    std::vector<juce::Rectangle<int>> merged;
};

// For a component that calls itself opaque, so that its repaints skip its ancestors' paint, but
// leaves parts of its bounds to what is behind it (the rounded corners of a display): draws its
// parent's own paint (not the parent's other children) under those parts. The parent's paint must
// cover them.
void paintParentBehind (juce::Component& child, juce::Graphics& g, const juce::RectangleList<int>& parts);

// Whether a repaint reaches a text drawn in that area (with room for glyphs that stand out of it):
// laying out and drawing a text the clip leaves out costs as much as drawing it.
bool clipReaches (const juce::Graphics& g, juce::Rectangle<float> textArea);

// The pixels a rounded rectangle filling the area may leave uncovered or partly covered: its four
// corners, as squares over the rounding, and its one-pixel rim.
juce::RectangleList<int> roundedCorners (juce::Rectangle<int> area, float cornerSize);
} // namespace qvl
