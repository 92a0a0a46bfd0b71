#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The text fonts of every editor, built from fonts embedded in each deliverable: Inter for the
// base library's text, Michroma for the product word, IBM Plex Sans Condensed for the printed
// labels of the widget kit. Heights are JUCE units (pixels at scale 1), never points. Each
// typeface is loaded once per process, on first use, and kept.
namespace pelk::fonts
{
enum Weight : int
{
    Regular = 0,
    Medium = 1,
    SemiBold = 2,
    Bold = 3
};

// The Inter typeface of that weight; any value that names no weight gives Regular.
juce::Typeface::Ptr sansTypeface (Weight weight);

juce::Font sans (float height, Weight weight);

// Michroma Regular, for the product word.
juce::Font brand (float height);

// The licence texts of Inter, JetBrains Mono, Michroma and Chakra Petch, each followed by a
// blank line.
juce::String licences();
} // namespace pelk::fonts

namespace qvl::style::fonts
{
// IBM Plex Sans Condensed: weight 0 Regular, 1 Medium, every other value SemiBold.
juce::Font printed (float height, int weight);

// Spaced capitals: printed Medium at 1.14 times the height with an extra kerning factor of 0.1.
juce::Font caps (float height);

// The licence texts of IBM Plex Sans Condensed and Unbounded, a blank line between them.
juce::String licences();
} // namespace qvl::style::fonts
