#include "hosting/HostedValues.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// Programs and lists as a DAW uses them while its session runs: audio goes on on a thread of its
// own while the host chooses programs and list entries, and both the plug-in and the host must end
// up with what was chosen. And what an LV2 host is told of the values at all.
namespace
{
using namespace HostSupport;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

class HostedPrograms : public HostedValuesTest
{
};

// Program after program through the host's own means (VST3: the host-side program parameter, as a
// DAW's preset list sets it; LV2: restoring the preset), each checked in the host and in the plug-in
// before the next, a few hundred times.
TEST_P (HostedPrograms, EveryProgramChosenWhileAudioRunsReachesThePluginAndTheHost)
{
    instance->prepareToPlay (sampleRate, blockSize);
    VoiceProcessor reference { deliverable().build };
    const auto hosted = ownParameters (reference);
    const auto numPrograms = instance->getNumPrograms();
    ASSERT_EQ (numPrograms, reference.getNumPrograms());

    juce::AudioProcessorParameter* programParameter = nullptr;

    if (format() == Format::vst3)
    {
        for (auto* parameter : instance->getParameters())
            if (hostedId (*parameter) == vst3ProgramParameterId)
                programParameter = parameter;

        ASSERT_NE (programParameter, nullptr);
    }

    // Each program the host lists: its name and the plain values it gives, from the same build in process.
    struct Expected
    {
        juce::String name;
        std::vector<float> hostValues;
        std::map<juce::String, float> pluginValues;
    };

    std::vector<Expected> expected;

    for (int hostProgram = 0; hostProgram < numPrograms; ++hostProgram)
    {
        const auto name = instance->getProgramName (hostProgram);
        auto program = numPrograms - 1;

        while (program >= 0 && reference.getProgramName (program) != name)
            --program;

        ASSERT_GE (program, 0) << name;
        reference.setCurrentProgram (program);

        Expected entry { name, {}, {} };

        for (const auto* parameter : hosted)
            entry.hostValues.push_back (inProcess (reference, *parameter).convertFrom0to1 (inProcess (reference, *parameter).getValue()));

        for (auto* parameter : reference.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                entry.pluginValues[ranged->getParameterID()] = ranged->convertFrom0to1 (ranged->getValue());

        expected.push_back (entry);
    }

    const auto hostShows = [&] (const Expected& wanted)
    {
        for (size_t i = 0; i < hosted.size(); ++i)
            if (! near (hostReads (*hosted[i], inProcess (reference, *hosted[i])), wanted.hostValues[i]))
                return false;

        return true;
    };

    const AudioThread audio (*instance, blockSize);
    juce::Random random (std::get<0> (GetParam()) * 2 + (format() == Format::vst3 ? 7 : 8));
    auto current = 0;
    constexpr int switches = 300;

    for (int round = 0; round < switches; ++round)
    {
        auto program = random.nextInt (numPrograms - 1);
        program += program >= current ? 1 : 0;
        const auto& wanted = expected[(size_t) program];
        SCOPED_TRACE ("switch " + juce::String (round) + " to " + wanted.name);

        if (programParameter != nullptr)
            programParameter->setValueNotifyingHost ((float) program / (float) (numPrograms - 1));
        else
            instance->setCurrentProgram (program);

        current = program;

        std::optional<PluginState> state;
        const auto pluginHolds = [&]
        {
            state = pluginStateOf (*instance);

            if (! state.has_value() || state->presetName != wanted.name)
                return false;

            for (const auto& [id, value] : wanted.pluginValues)
                if (state->plainValues.count (id) == 0 || ! near (state->plainValues.at (id), value))
                    return false;

            return true;
        };

        // JUCE's VST3 host may hand a value back to the plug-in late, so a moment's difference is
        // not a fault; one that lasts is.
        if (waitUntil ([&] { return hostShows (wanted) && pluginHolds(); }))
        {
            EXPECT_EQ (instance->getCurrentProgram(), program);
            continue;
        }

        for (size_t i = 0; i < hosted.size(); ++i)
        {
            const auto& parameter = inProcess (reference, *hosted[i]);
            EXPECT_TRUE (near (hostReads (*hosted[i], parameter), wanted.hostValues[i]))
                << parameter.getParameterID() << ": the host reads " << hostReads (*hosted[i], parameter)
                << " instead of " << wanted.hostValues[i];
        }

        ASSERT_TRUE (state.has_value()) << "no plug-in state in the host's";
        EXPECT_EQ (state->presetName, wanted.name);

        for (const auto& [id, value] : wanted.pluginValues)
        {
            const auto found = state->plainValues.find (id);
            ASSERT_NE (found, state->plainValues.end()) << id;
            EXPECT_TRUE (near (found->second, value)) << id << " is " << found->second << " in the plug-in instead of " << value;
        }

        FAIL() << "the program did not arrive";
    }

    EXPECT_GT (audio.blocksRun(), switches);
}

// Every entry of every list, chosen in the host by its label, selects that option in the plug-in,
// and the host then shows that label.
TEST_P (HostedPrograms, EveryListEntrySelectsTheOptionItsLabelNames)
{
    instance->prepareToPlay (sampleRate, blockSize);
    VoiceProcessor reference { deliverable().build };
    const AudioThread audio (*instance, blockSize);
    auto lists = 0;

    // After being prepared, an LV2 plug-in tells JUCE's LV2 host every value with its first block,
    // and that host takes a value its plug-in reports over one it has yet to send: a choice made
    // before that block could be undone by the report. The choices wait for the first blocks.
    ASSERT_TRUE (waitUntil ([&audio] { return audio.blocksRun() >= 2; }));

    for (auto* hosted : ownParameters (reference))
    {
        const auto& parameter = inProcess (reference, *hosted);
        const auto options = parameter.getAllValueStrings();

        if (! parameter.isDiscrete() || parameter.getNumSteps() < 2 || options.isEmpty() || parameter.getParameterID() == "bypass")
            continue;

        ++lists;
        const auto& id = parameter.getParameterID();
        SCOPED_TRACE (id.toStdString());

        // A list of its options in the host: stepped, one step per option, each named.
        EXPECT_TRUE (hosted->isDiscrete());
        EXPECT_EQ (hosted->getNumSteps(), options.size());

        if (format() == Format::lv2)
        {
            EXPECT_EQ (hosted->getAllValueStrings(), options);
        }

        // Every option from a different one, ending where it started.
        std::vector<int> order;

        for (int i = 1; i < options.size(); ++i)
            order.push_back (i);

        order.push_back (0);

        for (const auto option : order)
        {
            const auto& label = options[option];
            SCOPED_TRACE (label.toStdString());
            const auto plain = parameter.convertFrom0to1 (parameter.getValueForText (label));
            ASSERT_NEAR (plain, parameter.getNormalisableRange().start + (float) option, 1.0e-6f);

            hosted->setValueNotifyingHost (hosted->getValueForText (label));

            std::optional<PluginState> state;
            const auto selected = [&]
            {
                state = pluginStateOf (*instance);
                return state.has_value() && state->plainValues.count (id) > 0 && near (state->plainValues.at (id), plain);
            };

            const auto arrived = waitUntil (selected);
            ASSERT_TRUE (state.has_value());
            EXPECT_TRUE (arrived) << "the plug-in holds " << state->plainValues[id] << " instead of " << plain;
            EXPECT_EQ (hosted->getText (hosted->getValue(), 1024), label);
        }
    }

    // Not vacuous: the switches at least are lists in every plug-in.
    EXPECT_GT (lists, 0);
}

// An LV2 host learns a value only when the plug-in reports it: it starts out knowing none, and a
// restored state or a program may leave values as they were.
class Lv2HostView : public HostedPrograms
{
protected:
    void SetUp() override
    {
        HostedPrograms::SetUp();

        // JUCE's LV2 host makes the plug-in afresh when it prepares.
        if (instance != nullptr)
            instance->prepareToPlay (sampleRate, blockSize);
    }

    // Runs blocks about as fast as a host would, and the host's message loop between them, until
    // the condition holds; the plug-in reports values from its own message thread, in its next
    // block. The limit only ends a wait for something that never comes.
    template <typename Condition>
    bool runUntil (Condition&& condition, int limitMs = waitLimitMs)
    {
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;

        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;

            block.clear();
            instance->processBlock (block, midi);
            dispatchWaitingMessages (1000);
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }

        return true;
    }

    // For checks that the plug-in told its host nothing: blocks run while its message thread,
    // which looks for work every 20 ms, has turned many times over, counted on a timer of the
    // host's of that interval, so that a loaded machine slows both alike.
    void runWhileThePlugInsMessageThreadTurns()
    {
        const TimerTicks turns (20);
        runUntil ([&turns] { return turns.count >= 50; });
    }

    static juce::String unheard (const HeardValues& heard, const std::vector<juce::AudioProcessorParameter*>& hosted)
    {
        juce::StringArray names;

        for (const auto* parameter : hosted)
            if (heard.count (*parameter) == 0)
                names.add (parameter->getName (64));

        return names.joinIntoString (", ");
    }
};

TEST_P (Lv2HostView, HearsEveryValueAtStartThenNothingWhileLeftAlone)
{
    VoiceProcessor reference { deliverable().build };
    const auto hosted = ownParameters (reference);
    const HeardValues heard (*instance);

    EXPECT_TRUE (runUntil ([&] { return heard.heardEach (hosted); })) << "never heard: " << unheard (heard, hosted);
    EXPECT_TRUE (hostReadsThePluginsValues (reference, hosted));

    const auto afterStart = heard.total (hosted);
    runWhileThePlugInsMessageThreadTurns();
    EXPECT_EQ (heard.total (hosted), afterStart) << "the host heard of changes while nothing changed";
}

// Values a restored state or a program leaves as they were are heard too, so that a host that
// forgets its own view when it loads one ends up with the plug-in's.
TEST_P (Lv2HostView, HearsEveryValueAfterARestoredStateAndAProgram)
{
    VoiceProcessor reference { deliverable().build };
    const auto hosted = ownParameters (reference);
    HeardValues heard (*instance);
    ASSERT_TRUE (runUntil ([&] { return heard.heardEach (hosted); })) << "never heard: " << unheard (heard, hosted);

    {
        SCOPED_TRACE ("a restored state");

        // A state in which every other parameter differs from this instance's.
        juce::String error;
        auto other = formatManager.createPluginInstance (description, sampleRate, blockSize, error);
        ASSERT_NE (other, nullptr) << error;
        other->prepareToPlay (sampleRate, blockSize);
        auto unchanged = 0;

        for (size_t i = 0; i < hosted.size(); i += 2)
        {
            auto* parameter = other->getParameters()[hosted[i]->getParameterIndex()];
            parameter->setValue (parameter->getValue() < 0.5f ? 1.0f : 0.0f);
            unchanged += i + 1 < hosted.size() ? 1 : 0;
        }

        ASSERT_GT (unchanged, 0);
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        block.clear();
        other->processBlock (block, midi);

        juce::MemoryBlock state;
        other->getStateInformation (state);

        heard.clear();
        instance->setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_TRUE (runUntil ([&] { return heard.heardEach (hosted); })) << "never heard: " << unheard (heard, hosted);
        EXPECT_TRUE (hostReadsThePluginsValues (reference, hosted));
    }

    {
        SCOPED_TRACE ("a program");
        heard.clear();
        instance->setCurrentProgram (instance->getNumPrograms() - 1);
        EXPECT_TRUE (runUntil ([&] { return heard.heardEach (hosted); })) << "never heard: " << unheard (heard, hosted);

        // A value heard may be followed by a later one in the next block.
        runUntil ([&] { return hostReadsThePluginsValues (reference, hosted); });
        EXPECT_TRUE (hostReadsThePluginsValues (reference, hosted));
    }
}

INSTANTIATE_TEST_SUITE_P (Hosting, Lv2HostView,
                          ::testing::Combine (::testing::Range (0, 7), ::testing::Values (Format::lv2)),
                          caseName);

INSTANTIATE_TEST_SUITE_P (Hosting, HostedPrograms,
                          ::testing::Combine (::testing::Range (0, 7), ::testing::Values (Format::vst3, Format::lv2)),
                          caseName);
} // namespace
