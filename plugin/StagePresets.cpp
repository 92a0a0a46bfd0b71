/*
 * Reduces the factory presets to those that matter for one stage. Each preset keeps only its
 * entries whose identifier starts with the stage prefix, apart from "bypass"; a preset whose kept
 * "On" entries include one below 0.5 is dropped. The rest are sorted by identifier, then value, so
 * two presets with the same settings in a different order compare equal, and their "On" entries
 * are removed. A result already taken, the seeded empty set included, is skipped, so the first
 * preset in factory order names each distinct setting.
 */
#include "plugin/StagePresets.h"

#include <algorithm>

std::vector<pelk::Preset> stageOnlyPresets (const std::vector<pelk::Preset>& factoryPresets, const juce::String& stagePrefix)
{
    using Values = decltype (pelk::Preset::values);

    // A preset that sets nothing of the stage would only repeat "Default".
    std::vector<Values> taken { Values {} };
    std::vector<pelk::Preset> kept;

    for (const auto& preset : factoryPresets)
    {
        Values values;

        for (const auto& entry : preset.values)
            if (entry.first != "bypass" && entry.first.startsWith (stagePrefix))
                values.push_back (entry);

        const auto switchesStageOff = std::any_of (values.begin(), values.end(), [] (const auto& entry)
        {
            return entry.first.endsWith ("On") && entry.second < 0.5f;
        });

        if (switchesStageOff)
            continue;

        std::sort (values.begin(), values.end(), [] (const auto& a, const auto& b)
        {
            const auto order = a.first.compare (b.first);
            return order != 0 ? order < 0 : a.second < b.second;
        });

        // Loading a kept preset sets the switch to its default, which is on in the plug-in.
        values.erase (std::remove_if (values.begin(), values.end(), [] (const auto& entry) { return entry.first.endsWith ("On"); }),
                      values.end());

        // The comparison is linear over all taken sets, so the cost grows with the square of the
        // number of kept presets.
        if (std::find (taken.begin(), taken.end(), values) != taken.end())
            continue;

        taken.push_back (values);
        kept.push_back ({ preset.name, preset.category, std::move (values) });
    }

    return kept;
}
