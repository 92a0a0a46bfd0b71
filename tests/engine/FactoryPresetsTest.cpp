/*
 * Tests the factory preset table and how VoiceProcessor loads presets and reports its current
 * program. LoadRecorder listens to every parameter and to the processor; it records gesture and
 * value events by parameter id and counts host notifications. Helper functions read normalised
 * values, work out what a load should leave (defaults overlaid with the preset's entries, bypass
 * excluded) and find a preset's 1-based index by name, where 0 is "Default". The tests cover the
 * table's shape and names, value ranges and switch rules, builder output, load events and host
 * updates, index clamping, resetting the stage order, ignored parameters and how the stored
 * program is resolved.
 */
#include "engine/dynamics/LimiterPots.h"
#include "engine/presets/VoicePresets.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

namespace
{
// Records what loading sends out: per parameter the gesture and value events in order ("[" begin,
// "v" value, "]" end), and the processor's updates to its host.
struct LoadRecorder : private juce::AudioProcessorParameter::Listener,
                      private juce::AudioProcessorListener
{
    explicit LoadRecorder (VoiceProcessor& p) : processor (p)
    {
        // Each test declares the recorder after its processor, so the recorder is destroyed first
        // and unregisters while the parameters still exist.
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);

        processor.addListener (this);
    }

    ~LoadRecorder() override
    {
        processor.removeListener (this);

        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    void clear()
    {
        events.clear();
        // Empties the event strings and zeroes all four counters, so each load is measured on its
        // own.
        hostParameterUpdates = hostChanges = nonParameterChanges = programChanges = 0;
    }

    juce::String eventsOf (const juce::String& id) const
    {
        const auto found = events.find (id);
        // An id with no events gives an empty string, which the tests compare against "".
        return found != events.end() ? found->second : juce::String();
    }

    VoiceProcessor& processor;
    std::map<juce::String, juce::String> events;
    int hostParameterUpdates = 0, hostChanges = 0, nonParameterChanges = 0, programChanges = 0;

private:
    juce::String idAt (int index) const
    {
        // Relies on every parameter deriving from AudioProcessorParameterWithID.
        return dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index])->getParameterID();
    }

    void parameterValueChanged (int index, float) override { events[idAt (index)] << "v"; }
    // A load that begins a gesture, sets one value and ends it leaves "[v]" for that id.
    void parameterGestureChanged (int index, bool starting) override { events[idAt (index)] << (starting ? "[" : "]"); }

    // Counts each parameter notification sent to the host; the default load expects one per
    // parameter except bypass.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++hostParameterUpdates; }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        ++hostChanges;

        // Kept apart from the other counts so a test can tell a stage-order change from a program
        // change.
        if (details.nonParameterStateChanged)
            ++nonParameterChanges;

        if (details.programChanged)
            ++programChanges;
    }
};

juce::RangedAudioParameter& parameter (VoiceProcessor& processor, const juce::String& id)
{
    auto* found = processor.apvts.getParameter (id);
    // A missing id is reported as a failure tagged with that id.
    EXPECT_NE (found, nullptr) << id;
    return *found;
}

std::map<juce::String, float> normalisedValues (VoiceProcessor& processor)
{
    std::map<juce::String, float> values;

    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            values[ranged->getParameterID()] = ranged->getValue();

    return values;
}

// What loading program index must leave in each parameter other than "bypass", normalised.
std::map<juce::String, float> expectedAfterLoading (VoiceProcessor& processor, int index)
{
    std::map<juce::String, float> expected;

    for (auto* p : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        const auto id = ranged->getParameterID();

        if (id == "bypass")
            continue;

        // Index 0 ("Default") has no table entry, so every parameter expects its default; index n
        // reads presets[n - 1], whose entries are plain values converted to the normalised scale.
        expected[id] = ranged->getDefaultValue();

        if (index > 0)
            for (const auto& [entryId, value] : processor.presets[index - 1].values)
                if (entryId == id)
                    expected[id] = ranged->convertTo0to1 (value);
    }

    return expected;
}

int indexOf (VoiceProcessor& processor, const juce::String& name)
{
    // Presets are numbered from 1 to match program indices; a missing name adds a failure and
    // returns 0, the "Default" program.
    for (int i = 1; i <= processor.presets.size(); ++i)
        if (processor.presets[i - 1].name == name)
            return i;

    ADD_FAILURE() << "no preset " << name;
    return 0;
}

bool isStageSwitch (const juce::String& id)
{
    return std::any_of (everyStage.begin(), everyStage.end(), [&id] (const char* s) { return id == s; });
}
} // namespace

TEST (FactoryPresets, FortyFourUniquelyNamedPresetsInElevenContiguousCategories)
{
    const auto presets = VoicePresets::make();
    ASSERT_EQ (presets.size(), 44u);

    std::vector<std::pair<juce::String, int>> runs;
    std::set<juce::String> names;

    for (const auto& preset : presets)
    {
        EXPECT_TRUE (names.insert (preset.name).second) << "twice: " << preset.name;

        // A new run starts whenever the category changes, so a category that came back later would
        // show up as an extra run and fail the comparison below.
        if (runs.empty() || runs.back().first != preset.category)
            runs.push_back ({ preset.category, 0 });

        ++runs.back().second;
    }

    const std::vector<std::pair<juce::String, int>> expected {
        { "Podcast", 5 },        { "Voice-Over", 6 },    { "Streaming & Video", 5 }, { "Repair & Character", 5 },
        { "Colour Only", 3 },    { "De-Esser Only", 4 }, { "Expander Only", 3 },     { "Compressor Only", 3 },
        { "EQ Only", 5 },        { "Limiter Only", 2 },  { "Level Check", 3 },
    };
    // The run lengths add up to 44: 5+6+5+5+3+4+3+3+5+2+3.
    EXPECT_EQ (runs, expected);

    EXPECT_EQ (presets.front().name, "Podcast Warm Male");
    EXPECT_EQ (presets.back().name, "Broadcast Level Check");
}

TEST (FactoryPresets, NamesNeedNoEscapingInAQuotedLabel)
{
    // Plug-in wrappers write program names verbatim between double quotes (an LV2 description, for one).
    for (const auto& preset : VoicePresets::make())
    {
        // Rejects double quotes, backslashes, carriage returns and line feeds; the trim check
        // rules out leading and trailing whitespace.
        EXPECT_FALSE (preset.name.containsAnyOf ("\"\\\r\n")) << preset.name;
        EXPECT_EQ (preset.name, preset.name.trim());
    }
}

TEST (FactoryPresets, EveryValueNamesOneOfTheParametersAndLiesInsideItsRange)
{
    VoiceProcessor processor (Builds::application);
    // 47 parameters, bypass included.
    ASSERT_EQ (processor.getParameters().size(), 47);

    for (const auto& preset : VoicePresets::make())
    {
        SCOPED_TRACE (preset.name);
        std::set<juce::String> seen;

        for (const auto& [id, value] : preset.values)
        {
            SCOPED_TRACE (id);
            EXPECT_TRUE (seen.insert (id).second) << "named twice";
            EXPECT_NE (id, "bypass");

            auto* target = processor.apvts.getParameter (id);
            ASSERT_NE (target, nullptr);

            const auto& range = target->getNormalisableRange();
            EXPECT_GE (value, range.start);
            EXPECT_LE (value, range.end);

            // Switches and choices take whole steps.
            if (target->isDiscrete())
            {
                // A discrete parameter's value must be a whole number.
                EXPECT_EQ (value, std::round (value));
            }
        }
    }
}

TEST (FactoryPresets, FullChainPresetsLeaveTheSwitchesAloneAndSingleStagePresetsSwitchOnOneStage)
{
    const auto presets = VoicePresets::make();

    for (size_t i = 0; i < presets.size(); ++i)
    {
        const auto& preset = presets[i];
        SCOPED_TRACE (preset.name);

        std::map<juce::String, float> switches;
        std::vector<juce::String> settings;

        for (const auto& [id, value] : preset.values)
        {
            if (isStageSwitch (id))
                switches[id] = value;
            else
                settings.push_back (id);
        }

        // The one exception among the full-chain presets: it lists two switches, both off.
        if (preset.name == "Radio Intercom")
        {
            EXPECT_EQ (switches, (std::map<juce::String, float> { { "deEsserOn", 0.0f }, { "expanderOn", 0.0f } }));
        }
        else if (i < 21)
        {
            EXPECT_TRUE (switches.empty());
        }
        else
        {
            // All eight switches, exactly one on, and the values belong to that stage.
            ASSERT_EQ (switches.size(), 8u);
            std::vector<juce::String> on;

            for (const auto& [id, value] : switches)
                if (value == 1.0f)
                    on.push_back (id);
                else
                    EXPECT_EQ (value, 0.0f) << id;

            ASSERT_EQ (on.size(), 1u);
            // Drops the trailing "On", so "eqOn" becomes "eq" and every other entry must begin
            // with "eq".
            const auto stage = on.front().dropLastCharacters (2);
            EXPECT_FALSE (settings.empty());

            for (const auto& id : settings)
                EXPECT_TRUE (id.startsWith (stage)) << id;
        }
    }
}

TEST (FactoryPresets, BuildersWriteTheirEntriesInTheirOrder)
{
    using Values = VoicePresets::Values;
    VoiceProcessor processor (Builds::application);
    auto& ratio = parameter (processor, "limiterRatio");
    // The plain value for the infinity:1 position, which the limiter entries below must match.
    const auto infinity = Voice::LimiterRatioPot::positionForText ("inf");

    // The infinity:1 position is the ratio control's default, once on the control's grid.
    EXPECT_EQ (ratio.convertTo0to1 (infinity), ratio.getDefaultValue());

    struct Case
    {
        const char* label;
        Values made, expected;
    };

    // The expected lists are compared whole, so order counts: band takes its arguments as
    // frequency, gain, bandwidth but writes frequency, bandwidth, gain, and only writes all eight
    // switches, setting 1 for each listed id.
    const Case cases[] {
        { "input", VoicePresets::input (2, 42.0f, -1.5f), { { "inputColour", 2.0f }, { "inputDrive", 42.0f }, { "inputTrim", -1.5f } } },
        { "high-pass", VoicePresets::highPass (120.0f), { { "eqHighPass", 1.0f }, { "eqHighPassFrequency", 120.0f } } },
        { "mid band", VoicePresets::band (1, 400.0f, -2.5f, 1.2f), { { "eqMidFrequency", 400.0f }, { "eqMidBandwidth", 1.2f }, { "eqMidGain", -2.5f } } },
        { "high band", VoicePresets::band (2, 9000.0f, 1.5f, 2.0f), { { "eqHighFrequency", 9000.0f }, { "eqHighBandwidth", 2.0f }, { "eqHighGain", 1.5f } } },
        { "hard limiter", VoicePresets::limiter (-6.0f, 60.0f, false, "inf"),
          { { "limiterThreshold", -6.0f }, { "limiterRelease", 60.0f }, { "limiterKnee", 0.0f }, { "limiterRatio", infinity } } },
        { "soft limiter", VoicePresets::limiter (-3.0f, 120.0f, true, "inf"),
          { { "limiterThreshold", -3.0f }, { "limiterRelease", 120.0f }, { "limiterKnee", 1.0f }, { "limiterRatio", infinity } } },
        { "only eq", VoicePresets::only ({ "eqOn" }),
          { { "inputOn", 0.0f }, { "deEsserOn", 0.0f }, { "expanderOn", 0.0f }, { "compressorOn", 0.0f },
            { "eqOn", 1.0f }, { "limiterOn", 0.0f }, { "outputOn", 0.0f }, { "loudnessOn", 0.0f } } },
        // Whole identifiers only: a prefix switches nothing on.
        { "only a prefix", VoicePresets::only ({ "eq", "limiterOnX" }),
          { { "inputOn", 0.0f }, { "deEsserOn", 0.0f }, { "expanderOn", 0.0f }, { "compressorOn", 0.0f },
            { "eqOn", 0.0f }, { "limiterOn", 0.0f }, { "outputOn", 0.0f }, { "loudnessOn", 0.0f } } },
        { "only two", VoicePresets::only ({ "outputOn", "inputOn" }),
          { { "inputOn", 1.0f }, { "deEsserOn", 0.0f }, { "expanderOn", 0.0f }, { "compressorOn", 0.0f },
            { "eqOn", 0.0f }, { "limiterOn", 0.0f }, { "outputOn", 1.0f }, { "loudnessOn", 0.0f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        EXPECT_EQ (c.made, c.expected);
    }
}

TEST (PresetLoading, DefaultResetsEveryParameterButBypassEachInOneGesture)
{
    const auto processor = makeProcessor();
    // A non-default order lets the test see that the load puts the default order back.
    processor->setOrder ({ 4, 3, 2, 1, 0 });

    // Every parameter away from its default, "bypass" included.
    for (auto* p : processor->getParameters())
        p->setValueNotifyingHost (p->getDefaultValue() < 0.5f ? 0.9f : 0.1f);

    // Set so the test can see that the load clears it.
    processor->apvts.state.setProperty ("userPreset", "Mine", nullptr);

    LoadRecorder recorder (*processor);
    EXPECT_TRUE (processor->loadBuiltInPreset (0));

    for (auto* p : processor->getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        const auto id = ranged->getParameterID();
        SCOPED_TRACE (id);

        if (id == "bypass")
        {
            EXPECT_EQ (recorder.eventsOf (id), "");
            EXPECT_EQ (ranged->getValue(), 0.9f);
        }
        else
        {
            EXPECT_EQ (recorder.eventsOf (id), "[v]");
            EXPECT_NEAR (ranged->getValue(), ranged->getDefaultValue(), 1.0e-6f);
        }
    }

    // 46 is the 47 parameters less bypass; the one host change is the non-parameter order reset,
    // and loadBuiltInPreset does not flag a program change.
    EXPECT_EQ (recorder.hostParameterUpdates, 46);
    EXPECT_EQ (recorder.hostChanges, 1);
    EXPECT_EQ (recorder.nonParameterChanges, 1);
    EXPECT_EQ (recorder.programChanges, 0);
    EXPECT_EQ (processor->getOrder(), VoiceProcessor::defaultOrder);
    EXPECT_EQ (processor->apvts.state.getProperty ("stageOrder").toString(), "0,1,2,3,4");

    const auto& state = processor->apvts.state;
    // The program index is stored as an int, not as a string.
    EXPECT_TRUE (state.getProperty ("preset").isInt());
    EXPECT_EQ ((int) state.getProperty ("preset"), 0);
    EXPECT_EQ (state.getProperty ("presetName").toString(), "Default");
    EXPECT_EQ (state.getProperty ("userPreset").toString(), "");
    EXPECT_EQ (processor->getCurrentProgram(), 0);
}

TEST (PresetLoading, EachProgramSetsItsValuesAndDefaultsTheRestTouchingOnlyWhatDiffers)
{
    for (const auto* build : allBuilds())
    {
        SCOPED_TRACE (build->pluginName);
        const auto processor = makeProcessor (*build);
        LoadRecorder recorder (*processor);

        // Each program in turn and back to "Default", so every load starts from another program.
        std::vector<int> programs;

        // Programs 1 to N and then 0, so each load starts from the program loaded just before it.
        for (int i = 1; i <= processor->presets.size(); ++i)
            programs.push_back (i);

        programs.push_back (0);

        for (const auto index : programs)
        {
            SCOPED_TRACE (index);
            const auto before = normalisedValues (*processor);
            const auto expected = expectedAfterLoading (*processor, index);
            processor->apvts.state.setProperty ("userPreset", "Mine", nullptr);

            recorder.clear();
            EXPECT_TRUE (processor->loadBuiltInPreset (index));

            int changed = 0;

            for (const auto& [id, target] : expected)
            {
                SCOPED_TRACE (id);
                // A parameter counts as changed only if its normalised value moves by more than
                // 1e-6; only such parameters may show "[v]" and a host update.
                const auto differs = std::abs (before.at (id) - target) > 1.0e-6f;
                changed += differs ? 1 : 0;
                EXPECT_EQ (recorder.eventsOf (id), differs ? "[v]" : "");
                EXPECT_NEAR (parameter (*processor, id).getValue(), target, 1.0e-6f);
            }

            EXPECT_EQ (recorder.eventsOf ("bypass"), "");
            EXPECT_EQ (recorder.hostParameterUpdates, changed);
            // The order is already the default after the first load, so no load here sends a
            // non-parameter host change.
            EXPECT_EQ (recorder.hostChanges, 0);

            const auto& state = processor->apvts.state;
            EXPECT_EQ ((int) state.getProperty ("preset"), index);
            EXPECT_EQ (state.getProperty ("presetName").toString(), processor->getProgramName (index));
            EXPECT_EQ (state.getProperty ("userPreset").toString(), "");
            EXPECT_EQ (processor->getCurrentProgram(), index);

            // The same program again: nothing reaches a parameter or the host.
            recorder.clear();
            // Loading the program already in place returns false.
            EXPECT_FALSE (processor->loadBuiltInPreset (index));
            EXPECT_TRUE (recorder.events.empty());
            EXPECT_EQ (recorder.hostParameterUpdates, 0);
            EXPECT_EQ (recorder.hostChanges, 0);
        }
    }
}

TEST (PresetLoading, ProgramsFromTheTable)
{
    struct Case
    {
        const char* name;
        std::map<juce::String, float> plainValues;
    };

    // Loaded over a processor whose stages were all switched off.
    const Case cases[] {
        { "Valve Warmth",
          { { "inputOn", 1 }, { "deEsserOn", 0 }, { "expanderOn", 0 }, { "compressorOn", 0 }, { "eqOn", 0 }, { "limiterOn", 0 },
            { "outputOn", 0 }, { "loudnessOn", 0 }, { "inputColour", 1 }, { "inputDrive", 40 }, { "inputTrim", 0 },
            { "eqHighPass", 0 }, { "eqMidGain", 0 }, { "compressorMakeup", 6 }, { "loudnessTarget", 0 } } },
        { "Podcast Warm Male",
          { { "inputOn", 1 }, { "deEsserOn", 1 }, { "expanderOn", 1 }, { "compressorOn", 1 }, { "eqOn", 1 }, { "limiterOn", 1 },
            { "outputOn", 1 }, { "loudnessOn", 0 }, { "inputColour", 1 }, { "inputDrive", 28 }, { "eqHighPass", 1 },
            { "eqHighPassFrequency", 70 }, { "compressorMakeup", 3.8f }, { "limiterKnee", 1 }, { "limiterThreshold", -3 } } },
        { "Radio Intercom",
          { { "deEsserOn", 0 }, { "expanderOn", 0 }, { "compressorOn", 1 }, { "eqHighPass", 1 }, { "eqHighPassFrequency", 300 },
            { "eqHighFrequency", 5000 }, { "eqHighGain", -12 }, { "eqHighBandwidth", 3 }, { "limiterKnee", 0 },
            { "deEsserFrequency", 5000 }, { "deEsserThreshold", -40 } } },
        { "VO Audiobook Even", { { "loudnessTarget", 3 }, { "loudnessCeiling", 1 }, { "loudnessOn", 0 }, { "limiterThreshold", -4 } } },
        { "Audiobook (ACX) Level Check",
          { { "loudnessOn", 1 }, { "outputOn", 0 }, { "loudnessMode", 1 }, { "loudnessTarget", 3 }, { "loudnessCeiling", 1 } } },
        // Between two steps of the parameter: the value snaps to the 0.1 dB step.
        { "Even It Out", { { "compressorMakeup", 1.4f }, { "compressorRatio", 2 }, { "compressorAttack", 20 } } },
        { "Steady Read", { { "compressorMakeup", 2.6f }, { "compressorRatio", 2.5f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto processor = makeProcessor();

        // With every stage switched off first, each listed switch value comes from the program or
        // from its default; a program resets switches it does not list to their defaults.
        setSwitches (*processor, everyStage, false);

        processor->setCurrentProgram (indexOf (*processor, c.name));

        for (const auto& [id, value] : c.plainValues)
            EXPECT_NEAR (processor->parameterValue (id.toRawUTF8()), value, 1.0e-4f) << id;
    }
}

TEST (PresetLoading, IndicesOutsideTheListClampToItsEnds)
{
    struct Case
    {
        int index;
        int loaded;
        const char* name;
    };

    // Below 0 clamps to "Default"; anything past 44 clamps to the last preset.
    const Case cases[] { { -5, 0, "Default" }, { -1, 0, "Default" }, { 45, 44, "Broadcast Level Check" },
                         { 1000, 44, "Broadcast Level Check" }, { 1, 1, "Podcast Warm Male" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        const auto processor = makeProcessor();
        processor->setCurrentProgram (c.index);

        EXPECT_EQ ((int) processor->apvts.state.getProperty ("preset"), c.loaded);
        EXPECT_EQ (processor->apvts.state.getProperty ("presetName").toString(), c.name);
        EXPECT_EQ (processor->getCurrentProgram(), c.loaded);
    }
}

TEST (PresetLoading, PutsTheDefaultOrderBackWithOneNonParameterHostUpdate)
{
    const auto processor = makeProcessor();
    LoadRecorder recorder (*processor);

    processor->setOrder ({ 1, 0, 2, 3, 4 });
    recorder.clear();
    // From a changed order, loading puts the default order back with a single non-parameter host
    // change.
    processor->loadBuiltInPreset (3);
    EXPECT_EQ (processor->getOrder(), VoiceProcessor::defaultOrder);
    EXPECT_EQ (recorder.hostChanges, 1);
    EXPECT_EQ (recorder.nonParameterChanges, 1);

    // Another program over the default order: parameters change, the order does not.
    recorder.clear();
    // Index 22 is the first single-stage preset.
    processor->loadBuiltInPreset (22);
    EXPECT_GT (recorder.hostParameterUpdates, 0);
    EXPECT_EQ (recorder.hostChanges, 0);
}

TEST (PresetLoading, AProgramChangeFromTheHostIsAnnouncedWhenItChangedSomething)
{
    const auto processor = makeProcessor();
    LoadRecorder recorder (*processor);

    struct Step
    {
        const char* label;
        std::function<void()> before;
        int program, hostChanges, programChanges;
    };

    // The steps share one processor and run in order, so each starts from what the previous step
    // left; a changed order costs two host changes, the order reset plus the program announcement;
    // the last step loads 44 directly, so the request for 45 clamps to the program already in
    // place.
    const Step steps[] {
        { "a new program", [] {}, 5, 1, 1 },
        { "the same program again", [] {}, 5, 0, 0 },
        { "the same program over a changed parameter", [&] { parameter (*processor, "inputTrim").setValueNotifyingHost (0.9f); }, 5, 1, 1 },
        { "the same program over a changed order", [&] { processor->setOrder ({ 4, 3, 2, 1, 0 }); }, 5, 2, 1 },
        // Only the stored program differs.
        { "a renamed program", [&] { processor->apvts.state.setProperty ("presetName", "Mine", nullptr); }, 5, 1, 1 },
        { "an index that clamps to the program in use", [&] { processor->loadBuiltInPreset (44); }, 45, 0, 0 },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.label);
        step.before();
        recorder.clear();
        processor->setCurrentProgram (step.program);
        EXPECT_EQ (recorder.hostChanges, step.hostChanges);
        EXPECT_EQ (recorder.programChanges, step.programChanges);
    }
}

TEST (PresetLoading, IgnoredParametersKeepTheirValues)
{
    const auto processor = makeProcessor();
    auto& list = processor->presets;

    // bypass is ignored without any setup; outputLevel is not ignored until the ignore function is
    // replaced.
    EXPECT_TRUE (list.isIgnored (parameter (*processor, "bypass")));
    EXPECT_FALSE (list.isIgnored (parameter (*processor, "outputLevel")));

    list.ignore = [] (const juce::String& id) { return id == "outputLevel"; };
    EXPECT_TRUE (list.isIgnored (parameter (*processor, "outputLevel")));

    parameter (*processor, "outputLevel").setValueNotifyingHost (0.8f);
    parameter (*processor, "inputTrim").setValueNotifyingHost (0.8f);
    processor->setCurrentProgram (0);

    EXPECT_EQ (parameter (*processor, "outputLevel").getValue(), 0.8f);
    // A parameter that is not ignored returns to its default, 0 in plain units for inputTrim.
    EXPECT_FLOAT_EQ (processor->parameterValue ("inputTrim"), 0.0f);
}

TEST (CurrentProgram, ResolvesTheStoredNameFirstThenTheNumber)
{
    struct Case
    {
        juce::var preset, presetName;
        int expected;
    };

    // The name wins when it matches a preset exactly ("Streamer" gives 12 even when the number
    // says 3); an unknown or differently cased name falls back to the number, clamped into 0 to
    // 44, and a missing number gives 0.
    const Case cases[] {
        { 12, "Streamer", 12 },
        { 3, "Streamer", 12 },
        { 30, "Default", 0 },
        { 50, "No Such Preset", 44 },
        // As after a state restore: the number comes back as a string.
        { "12", "Streamer", 12 },
        { "3", "", 3 },
        { -4, "", 0 },
        { {}, {}, 0 },
        // Names compare exactly.
        { 12, "streamer", 12 },
        { 7, "Podcast Warm Male", 1 },
    };

    const auto processor = makeProcessor();
    auto& state = processor->apvts.state;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.preset.toString() + " / " + c.presetName.toString());
        // Both properties are cleared before each case, so nothing carries over from the case
        // before.
        state.removeProperty ("preset", nullptr);
        state.removeProperty ("presetName", nullptr);

        if (! c.preset.isVoid())
            state.setProperty ("preset", c.preset, nullptr);

        if (! c.presetName.isVoid())
            state.setProperty ("presetName", c.presetName, nullptr);

        EXPECT_EQ (processor->getCurrentProgram(), c.expected);
    }
}

TEST (CurrentProgram, APlugInRestoringTheApplicationsStateFindsThePresetByName)
{
    struct Case
    {
        const char* applicationPreset;
        int expected;
    };

    // "Streamer" is the Loudness plug-in's second preset; "Valve Warmth" is not in its list, so the
    // stored number 22 is clamped to the plug-in's last program.
    const Case cases[] { { "Streamer", 2 }, { "Valve Warmth", 5 }, { "Broadcast Level Check", 5 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.applicationPreset);
        const auto application = makeProcessor();
        application->setCurrentProgram (indexOf (*application, c.applicationPreset));

        juce::MemoryBlock blob;
        application->getStateInformation (blob);

        const auto plugin = makeProcessor (Builds::loudness);
        plugin->setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_EQ (plugin->getCurrentProgram(), c.expected);
    }
}
