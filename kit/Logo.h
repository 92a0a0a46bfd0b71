#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qvl::style
{
// Draws the maker's block wordmark in the colour, sized so that its letters fill the area's
// height as the plain wordmark would; the block around them reaches beyond the area. Returns
// the rectangle of the letters (left edge and width of the drawn block, the area's height,
// centred on it), which the editor headers place their texts against. When the artwork cannot
// be drawn it draws nothing and returns the area.
juce::Rectangle<float> drawLogo (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour);

// The drawing itself, over any two parsed wordmarks (null when one did not parse).
juce::Rectangle<float> drawWordmark (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour,
                                     const juce::Drawable* plain, const juce::Drawable* block);

// Parses exactly `size` bytes of SVG; null when the data is missing, empty or no SVG.
std::unique_ptr<juce::Drawable> parseWordmark (const char* data, int size);
} // namespace qvl::style
