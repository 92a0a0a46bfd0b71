#pragma once

#include "engine/presets/PresetList.h"

#include <vector>

// A plug-in's own list of factory presets: each distinct setting of its stage once, under the name
// and category of the first preset that uses it, and never a preset that switches the stage off.
// The kept presets carry only the stage's values, without its switch.
std::vector<pelk::Preset> stageOnlyPresets (const std::vector<pelk::Preset>& factoryPresets, const juce::String& stagePrefix);
