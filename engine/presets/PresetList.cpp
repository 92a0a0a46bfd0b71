#include "engine/presets/PresetList.h"

namespace pelk
{
PresetList::PresetList (juce::AudioProcessorValueTreeState& state, std::vector<Preset> factoryPresets)
    : apvts (state), presets (std::move (factoryPresets))
{
}

juce::String PresetList::getProgramName (int index) const
{
    if (index >= 1 && index <= size())
        return presets[(size_t) index - 1].name;

    return "Default";
}

int PresetList::getCurrent() const
{
    const auto n = size();
    // A restored state holds "preset" as a string; var's int conversion reads its number.
    const auto stored = juce::jlimit (0, n, (int) apvts.state.getProperty ("preset", 0));
    const auto storedName = apvts.state.getProperty ("presetName").toString();

    if (storedName.isEmpty() || getProgramName (stored) == storedName)
        return stored;

    // A name written by another build, whose list differs, is matched by name first.
    if (storedName == "Default")
        return 0;

    for (int i = 1; i <= n; ++i)
        if (presets[(size_t) i - 1].name == storedName)
            return i;

    return stored;
}

bool PresetList::isIgnored (const juce::RangedAudioParameter& parameter) const
{
    const auto& id = parameter.getParameterID();

    if (ignoredIds.contains (id))
        return true;

    return ignore != nullptr && ignore (id);
}
} // namespace pelk
