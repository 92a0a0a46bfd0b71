/*
 * Reads the accent colour a widget stores in its "pelkArcColour" property, falling back to the
 * given colour when the property is absent.
 */
#include "kit/Palettes.h"

namespace qvl::style
{
juce::Colour colourOf (const juce::Component& c, juce::Colour fallback)
{
    if (const auto* value = c.getProperties().getVarPointer ("pelkArcColour"))
        return juce::Colour ((juce::uint32) static_cast<juce::int64> (*value));

    return fallback;
}
} // namespace qvl::style
