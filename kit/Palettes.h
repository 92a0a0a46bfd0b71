#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The base library's palette. Some values coincide with the widget kit's; they stay separate
// constants, so either palette can change alone.
namespace pelk::colours
{
inline const juce::Colour background { 0xFF1B1C20 };
inline const juce::Colour panel { 0xFF222328 };
inline const juce::Colour divider { 0xFF2F3137 };
inline const juce::Colour track { 0xFF35373E };
inline const juce::Colour outline { 0xFF3E4048 };
inline const juce::Colour textPrimary { 0xFFE8E8EC };
inline const juce::Colour textMuted { 0xFF85878F };
inline const juce::Colour accent { 0xFF9B7FE8 };
inline const juce::Colour warning { 0xFFEF5B5B };
inline const juce::Colour left { 0xFF8C8EF6 };
inline const juce::Colour right { 0xFFDA89E8 };
} // namespace pelk::colours

// The widget kit's palette: neutrals, meter colours and one colour per processing stage.
namespace qvl::style::colours
{
inline const juce::Colour window { 0xFF0F1012 };
inline const juce::Colour frame { 0xFF1E1F24 };
inline const juce::Colour panel { 0xFF222328 };
inline const juce::Colour panelEdge { 0xFF2E3036 };
inline const juce::Colour well { 0xFF1A1B1F };
inline const juce::Colour track { 0xFF34363D };
inline const juce::Colour text { 0xFFE8E8EC };
inline const juce::Colour muted { 0xFF8A8C94 };
inline const juce::Colour label { 0xFFB4B6BD };
inline const juce::Colour faint { 0xFF5C5E66 };
inline const juce::Colour meterGreen { 0xFF4ADE80 };
inline const juce::Colour meterAmber { 0xFFF5A524 };
inline const juce::Colour meterRed { 0xFFEF5B5B };

inline const juce::Colour input { 0xFF9E8ED5 };
inline const juce::Colour deEsser { 0xFFC3A152 };
inline const juce::Colour expander { 0xFF63B482 };
inline const juce::Colour compressor { 0xFF5DA8CD };
inline const juce::Colour equaliser { 0xFFD390AF };
inline const juce::Colour limiter { 0xFFD29366 };
inline const juce::Colour output { 0xFF54B0A4 };
} // namespace qvl::style::colours

namespace qvl::style
{
// The accent a widget carries in its "pelkArcColour" property (32-bit ARGB in an integer), else
// the fallback.
juce::Colour colourOf (const juce::Component& c, juce::Colour fallback);
} // namespace qvl::style

// The accent of the loudness strip and its display.
namespace LoudnessUI
{
inline const juce::Colour colour = qvl::style::colours::output;
} // namespace LoudnessUI
