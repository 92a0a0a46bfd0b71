#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qvl
{
// The sunken well behind choice buttons, meters and displays: a fill that darkens towards the
// top, then the walls.
void drawRecess (juce::Graphics& g, juce::Rectangle<float> area, float corner);

// The well's inner shading alone (top and left walls, bottom and right lips, rim), for callers
// that fill the well themselves.
void drawRecessWalls (juce::Graphics& g, juce::Rectangle<float> area, float corner);
} // namespace qvl
