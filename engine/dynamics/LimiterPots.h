#pragma once

#include <juce_core/juce_core.h>

// The limiter's two front-panel potentiometer laws, shared by the parameter layout, the limiter
// stage and the displays.
namespace Voice::LimiterThresholdPot
{
// Knob position 0..1 to threshold in dB (-62 at 0, -32 at the middle, -2 at 1).
float fromPosition (float position);
// Inverse of fromPosition, by bisection.
float toPosition (float decibels);
// Snaps a threshold to 0.1 dB inside start..end.
float snap (float start, float end, float decibels);
} // namespace Voice::LimiterThresholdPot

namespace Voice::LimiterRatioPot
{
// Knob position 0..1 to the slope by which the level above threshold is reduced (0..2).
float slope (float position);
// Position whose slope gives the ratio in the text ("4", "4:1", "inf", "\xe2\x88\x9e:1", "-2").
float positionForText (const juce::String& text);
} // namespace Voice::LimiterRatioPot
