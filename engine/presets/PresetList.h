#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <utility>
#include <vector>

namespace pelk
{
// A named, categorised list of plain parameter values. Parameters it does not name take their
// defaults when it is loaded.
struct Preset
{
    juce::String name;
    juce::String category;
    std::vector<std::pair<juce::String, float>> values;
};

// The factory programs bound to a processor's parameter state. Program 0 is "Default", program i
// (1..size) is presets[i - 1].
class PresetList
{
public:
    PresetList (juce::AudioProcessorValueTreeState& state, std::vector<Preset> factoryPresets);

    int size() const noexcept { return (int) presets.size(); }
    const Preset& operator[] (int index) const { return presets[(size_t) index]; }

    // The name of program index: the preset's name, "Default" for 0 and for every index outside 1..size.
    juce::String getProgramName (int index) const;

    // The current factory program, from the state properties "preset" and "presetName".
    int getCurrent() const;

    bool isIgnored (const juce::RangedAudioParameter& parameter) const;

    juce::AudioProcessorValueTreeState& apvts;
    std::vector<Preset> presets;
    juce::StringArray ignoredIds;
    std::function<bool (const juce::String&)> ignore;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetList)
};
} // namespace pelk
