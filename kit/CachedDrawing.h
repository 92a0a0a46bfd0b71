#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qvl
{
// A drawing that seldom changes (a panel's body, a window's background), kept in an image at the
// screen's pixel scale as JUCE's buffered components keep theirs: a repaint of a small area over
// it (a meter, a glowing knob) copies those pixels instead of filling gradients, shadows and text
// again. It is drawn anew when the area, the scale or the owner's key (a summary of whatever else
// the drawing depends on) changes. At a scale that is no whole number it draws directly.
class CachedDrawing
{
public:
    // An opaque drawing (one that covers every pixel of its area) is kept without alpha, which
    // makes the copy cheaper.
    explicit CachedDrawing (bool isOpaque = false) : opaque (isOpaque) {}

    void draw (juce::Graphics& g, juce::Rectangle<int> area, juce::uint64 key,
               const std::function<void (juce::Graphics&)>& drawing);

    // Drops the image: the next draw draws anew.
    void forget() { image = {}; }

private:
    const bool opaque;
    juce::Image image;
    juce::Rectangle<int> cachedArea;
    float cachedScale = 0.0f;
    juce::uint64 cachedKey = 0;
};
} // namespace qvl
