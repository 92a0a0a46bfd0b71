#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The layout the expander and compressor panels share: the reduction meter's box along the bottom,
// two rows of paired knobs at the top and a fifth knob across the width under them. Each step takes
// at most what is left, so an area too small for the box gives it everything and the knobs nothing.
struct DynamicsLayout
{
    static constexpr int boxHeight = 144;
    static constexpr int firstRowHeight = 94;
    static constexpr int rowGap = 14;
    static constexpr int rowHeight = 88;

    static void place (juce::Rectangle<int> area,
                       juce::Component& threshold, juce::Component& ratio,
                       juce::Component& attack, juce::Component& release,
                       juce::Component& fifth, juce::Component& box);
};
