#pragma once

#include "engine/presets/PresetList.h"

#include <initializer_list>
#include <utility>
#include <vector>

// The factory preset table and the small value-list builders it is written with. Values are plain
// parameter values in each parameter's own unit.
namespace VoicePresets
{
using Values = std::vector<std::pair<juce::String, float>>;

// The 44 factory presets in their 11 categories, in program order.
std::vector<pelk::Preset> make();

// colour: 0 Clean, 1 Tube, 2 Solid State.
Values input (int colour, float drive, float trim);
// Also switches the high-pass on.
Values highPass (float frequency);
Values deEsser (float frequency, float threshold);
Values expander (float threshold, float ratio, float attack, float release);
Values compressor (float threshold, float ratio, float attack, float release, float makeup);
// band: 0 low, 1 mid, 2 high. Entries come as frequency, bandwidth, gain.
Values band (int bandIndex, float frequency, float gain, float bandwidth);
// The ratio is given as the text the ratio control accepts ("inf", "4:1", ...).
Values limiter (float threshold, float release, bool soft, const char* ratioText);
// All eight stage switches: 1 for those listed, 0 for the rest (the output stage included).
Values only (std::initializer_list<const char*> switchesOn);
} // namespace VoicePresets
