/*
 * Checks the per-stage preset lists that the plug-in builds derive from the full factory list
 * VoicePresets::make returns. For each of seven builds, the expected names are written out in
 * factory order. The processor's presets must match them, with program 0 as "Default" and program
 * i+1 as preset i. Each preset must hold only its stage's non-switch values, sorted by identifier
 * and equal to the factory preset's, and no two presets may share a setting. A second
 * parameterised test loads every program and checks the stage switch, the exposed parameters and
 * the held values. The StageOnlyRule tests call stageOnlyPresets directly, on a small handmade
 * list and on a stage that no factory preset sets.
 */
#include "engine/presets/VoicePresets.h"
#include "plugin/StagePresets.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <ostream>

namespace
{
// Pairs a build with the preset names it must offer, in order.
struct StageList
{
    const BuildConstants* build;
    std::vector<juce::String> names;
};

// Twenty-one factory names that open the eq and compressor lists. Each of those lists then
// continues with presets of its own stage.
std::vector<juce::String> fullChainPresets()
{
    return { "Podcast Warm Male", "Podcast Warm Female", "Podcast Bright & Close", "Podcast Guest Mic",
             "Podcast Radio Voice", "VO Bright Clean", "VO Corporate Narration", "VO Commercial Punch",
             "VO Epic Trailer", "VO Audiobook Even", "VO E-Learning Clear", "Streamer",
             "Gaming Headset Rescue", "Video Call Clarity", "YouTube Voice", "Live Stream Safe",
             "Thin Mic Body", "Boomy Room Tame", "Harsh Mic Smooth", "Noisy Room Gate", "Radio Intercom" };
}

// Takes the extra names by value and appends them after the shared ones.
std::vector<juce::String> fullChainThen (std::vector<juce::String> more)
{
    auto names = fullChainPresets();
    names.insert (names.end(), more.begin(), more.end());
    return names;
}

// Built once on first use and reused by the instantiation.
const std::vector<StageList>& stageLists()
{
    static const std::vector<StageList> lists {
        { &Builds::eq, fullChainThen ({ "Remove Boominess", "Clear the Mud", "More Presence", "Soften Harshness", "Add Body" }) },
        { &Builds::deEsser,
          { "Podcast Warm Male", "Podcast Warm Female", "Podcast Bright & Close", "Podcast Guest Mic", "Podcast Radio Voice",
            "VO Corporate Narration", "VO Commercial Punch", "VO Audiobook Even", "VO E-Learning Clear", "Streamer",
            "Gaming Headset Rescue", "Video Call Clarity", "YouTube Voice", "Live Stream Safe", "Thin Mic Body",
            "Soft Sibilance", "Strong Sibilance", "Deeper Voice S's", "Bright Mic S's" } },
        { &Builds::limiter,
          { "Podcast Warm Male", "Podcast Bright & Close", "Podcast Guest Mic", "Podcast Radio Voice", "VO Commercial Punch",
            "VO Audiobook Even", "Live Stream Safe", "Harsh Mic Smooth", "Radio Intercom", "Firm Peaks" } },
        { &Builds::input,
          { "Podcast Warm Male", "Podcast Warm Female", "Podcast Bright & Close", "Podcast Radio Voice", "VO Commercial Punch",
            "VO Epic Trailer", "Gaming Headset Rescue", "YouTube Voice", "Thin Mic Body", "Harsh Mic Smooth", "Radio Intercom",
            "Valve Warmth", "Solid State Edge", "Driven Hard" } },
        { &Builds::compressor, fullChainThen ({ "Even It Out", "Steady Read", "Tight & Forward" }) },
        { &Builds::expander,
          { "Podcast Warm Male", "Podcast Bright & Close", "Podcast Guest Mic", "Podcast Radio Voice", "VO Bright Clean",
            "VO Corporate Narration", "VO Commercial Punch", "VO Epic Trailer", "VO Audiobook Even", "VO E-Learning Clear",
            "Streamer", "Gaming Headset Rescue", "Video Call Clarity", "YouTube Voice", "Live Stream Safe", "Boomy Room Tame",
            "Noisy Room Gate", "Gentle Room Tidy", "Noisy Room", "Hard Gate" } },
        { &Builds::loudness,
          { "VO Audiobook Even", "Streamer", "Audiobook (ACX) Level Check", "Podcast Level Check", "Broadcast Level Check" } },
    };
    return lists;
}

// Lets gtest print a StageList parameter as its plug-in name instead of raw bytes.
void PrintTo (const StageList& list, std::ostream* stream)
{
    *stream << list.build->pluginName;
}

class StagePresets : public ::testing::TestWithParam<StageList> {};

std::string prefixOf (const ::testing::TestParamInfo<StageList>& list)
{
    return list.param.build->stagePrefix;
}

// A stage prefix "eq", for example, gives the switch identifier "eqOn".
juce::String ownSwitch (const BuildConstants& build)
{
    return juce::String (build.stagePrefix) + "On";
}
} // namespace

TEST_P (StagePresets, OffersEachDistinctSettingOfTheStageOnceUnderItsFirstName)
{
    const auto& expected = GetParam();
    const auto processor = makeProcessor (*expected.build);
    const auto factory = VoicePresets::make();
    const auto& list = processor->presets;

    std::vector<juce::String> names;

    for (int i = 0; i < list.size(); ++i)
        names.push_back (list[i].name);

    EXPECT_EQ (names, expected.names);
    // Programs count "Default" plus one per preset, so the loudness build's five presets give 6.
    EXPECT_EQ (processor->getNumPrograms(), (int) expected.names.size() + 1);
    EXPECT_EQ (processor->getProgramName (0), "Default");

    for (int i = 0; i < list.size(); ++i)
    {
        const auto& preset = list[i];
        SCOPED_TRACE (preset.name);
        EXPECT_EQ (processor->getProgramName (i + 1), preset.name);

        // The stage preset is matched to its factory source by name, because a kept preset keeps
        // the name of the first factory preset with that setting.
        const auto source = std::find_if (factory.begin(), factory.end(), [&] (const auto& p) { return p.name == preset.name; });
        ASSERT_NE (source, factory.end());
        EXPECT_EQ (preset.category, source->category);

        // Only the stage's own settings, without its switch, sorted by identifier.
        ASSERT_FALSE (preset.values.empty());

        for (size_t v = 0; v < preset.values.size(); ++v)
        {
            const auto& id = preset.values[v].first;
            EXPECT_TRUE (id.startsWith (expected.build->stagePrefix)) << id;
            EXPECT_FALSE (id.endsWith ("On")) << id;
            EXPECT_NE (processor->apvts.getParameter (id), nullptr) << id;

            if (v > 0)
            {
                // A compare result below zero against the previous identifier means identifiers
                // strictly increase, which also rules out duplicates.
                EXPECT_LT (preset.values[v - 1].first.compare (id), 0) << id;
            }

            // The factory preset's own value for the identifier.
            const auto entry = std::find_if (source->values.begin(), source->values.end(), [&] (const auto& e) { return e.first == id; });
            ASSERT_NE (entry, source->values.end()) << id;
            // Exact float equality: the stage preset's value must equal the factory value for the
            // same identifier.
            EXPECT_EQ (preset.values[v].second, entry->second) << id;
        }

        // Each preset is compared with every earlier one, so no setting appears twice under
        // different names.
        for (int j = 0; j < i; ++j)
            EXPECT_NE (list[j].values, preset.values) << "same setting as " << list[j].name;
    }
}

TEST_P (StagePresets, LoadingAProgramSwitchesTheStageBackOnAndLeavesTheHeldValues)
{
    const auto& build = *GetParam().build;
    const auto processor = makeProcessor (build);
    auto* stageSwitch = processor->apvts.getParameter (ownSwitch (build));
    ASSERT_NE (stageSwitch, nullptr);

    // Copied before any program is loaded, so the check after each load compares against the
    // values held at construction.
    const auto held = processor->heldValues;

    // Index 0 is "Default", and the loop runs up to presets.size() inclusive, covering every
    // preset.
    for (int index = 0; index <= processor->presets.size(); ++index)
    {
        SCOPED_TRACE (processor->getProgramName (index));
        // Switching the stage off first means only the program load can turn it back on.
        stageSwitch->setValueNotifyingHost (0.0f);
        processor->setCurrentProgram (index);

        EXPECT_EQ (stageSwitch->getValue(), 1.0f);

        for (auto* p : processor->getParameters())
        {
            // Every parameter in the processor's list is treated as a RangedAudioParameter.
            auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p);
            const auto id = parameter->getParameterID();

            // The host bypass parameter is skipped and not compared.
            if (id == "bypass")
                continue;

            // Program 0 expects every parameter at its normalised default. A preset expects its
            // listed identifiers at their values and leaves the rest at default.
            auto expected = parameter->getDefaultValue();

            if (index > 0)
                for (const auto& [entryId, value] : processor->presets[index - 1].values)
                    if (entryId == id)
                        expected = parameter->convertTo0to1 (value);

            // Preset values go through convertTo0to1, so the comparison allows 1e-6.
            EXPECT_NEAR (parameter->getValue(), expected, 1.0e-6f) << id;
        }

        // Held values must come through every load unchanged.
        for (const auto& value : held)
            EXPECT_EQ (processor->parameterValue (value.id.toRawUTF8()), value.value) << value.id;
    }
}

INSTANTIATE_TEST_SUITE_P (SevenPlugins, StagePresets, ::testing::ValuesIn (stageLists()), prefixOf);

TEST (StageOnlyRule, KeepsTheFirstOfEachDistinctSettingAndDropsPresetsThatSwitchTheStageOff)
{
    const juce::String category ("Test");
    const std::vector<pelk::Preset> factory {
        { "first", category, { { "eqMidGain", 1.0f }, { "eqLowGain", 3.0f }, { "inputTrim", 2.0f } } },
        { "same, other order", category, { { "eqLowGain", 3.0f }, { "eqMidGain", 1.0f } } },
        { "same, switch on", category, { { "eqOn", 0.5f }, { "eqLowGain", 3.0f }, { "eqMidGain", 1.0f } } },
        { "switch off", category, { { "eqOn", 0.49f }, { "eqLowGain", 5.0f } } },
        { "nothing of the stage", category, { { "inputTrim", 2.0f }, { "limiterOn", 1.0f } } },
        { "switch only", category, { { "eqOn", 1.0f } } },
        { "another value", category, { { "eqLowGain", 3.0f }, { "eqMidGain", 1.0001f } } },
        { "a subset", category, { { "eqLowGain", 3.0f } } },
        { "the subset again", category, { { "eqLowGain", 3.0f }, { "eqOn", 1.0f } } },
    };

    // Tracing the list: "first" keeps its eq values sorted and drops inputTrim. "Same, other
    // order" and "same, switch on" (0.5 counts as on) repeat that setting, so they are dropped.
    // "Switch off" (0.49) switches the stage off and is dropped. "Nothing of the stage" and
    // "switch only" leave no values. "Another value" differs by 0.0001 and is kept. "A subset" is
    // kept, and "the subset again" repeats it once its switch is removed.
    const auto kept = stageOnlyPresets (factory, "eq");

    ASSERT_EQ (kept.size(), 3u);
    EXPECT_EQ (kept[0].name, "first");
    EXPECT_EQ (kept[0].category, category);
    EXPECT_EQ (kept[0].values, (VoicePresets::Values { { "eqLowGain", 3.0f }, { "eqMidGain", 1.0f } }));
    EXPECT_EQ (kept[1].name, "another value");
    EXPECT_EQ (kept[2].name, "a subset");
    EXPECT_EQ (kept[2].values, (VoicePresets::Values { { "eqLowGain", 3.0f } }));
}

TEST (StageOnlyRule, ABuildWhoseStageNoPresetSetsOffersOnlyDefault)
{
    // No factory preset sets anything of the output stage but its switch.
    const auto outputOnly = Builds::singleStage ("Tarvik Output", "output", "OUTPUT", 212);
    // The output stage gets no preset, because no factory preset sets anything of it but its
    // switch.
    EXPECT_TRUE (stageOnlyPresets (VoicePresets::make(), outputOnly.stagePrefix).empty());

    const auto processor = makeProcessor (outputOnly);
    EXPECT_EQ (processor->getNumPrograms(), 1);
    EXPECT_EQ (processor->getProgramName (0), "Default");
    // An index past the last program still reads "Default".
    EXPECT_EQ (processor->getProgramName (1), "Default");

    processor->apvts.getParameter ("outputLevel")->setValueNotifyingHost (0.9f);
    // Program 3 does not exist here, so the load resets to program 0: the "preset" state property
    // reads 0, outputLevel reads 0 and the current program is 0.
    processor->setCurrentProgram (3);
    EXPECT_EQ ((int) processor->apvts.state.getProperty ("preset"), 0);
    EXPECT_FLOAT_EQ (processor->parameterValue ("outputLevel"), 0.0f);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
}
