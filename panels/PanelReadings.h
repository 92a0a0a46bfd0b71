#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

// How the panels read one tick's meter readings. A reading that is not a finite number means the
// audio side measured nothing sensible; the panels show it as silence, so a NaN never reaches a
// glow, a meter or a lamp.
namespace panelReadings
{
inline float orSilence (float value, float silence = 0.0f) noexcept
{
    return std::isfinite (value) ? value : silence;
}

// A knob's glow from a stage's gain reduction in dB: none at 0 dB, full from fullAtDb.
inline float reductionGlow (float reductionDb, float fullAtDb) noexcept
{
    return juce::jlimit (0.0f, 1.0f, orSilence (reductionDb) / fullAtDb);
}
} // namespace panelReadings
