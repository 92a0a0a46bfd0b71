#include "hosting/HostSupport.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <numeric>
#include <ostream>
#include <set>
#include <vector>

namespace
{
using namespace HostSupport;

constexpr double sampleRate = 48000.0;

std::vector<int> programsInOrder (VoiceProcessor& processor)
{
    std::vector<int> programs ((size_t) processor.getNumPrograms());
    std::iota (programs.begin(), programs.end(), 0);
    return programs;
}

float plainDefault (const juce::AudioProcessorParameter& parameter)
{
    if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (&parameter))
        return ranged->convertFrom0to1 (ranged->getDefaultValue());

    return parameter.getDefaultValue();
}

// The parameter IDs in the order the LV2 bundle lists them as writable patch properties.
std::vector<juce::String> declaredLv2Order (const Deliverable& deliverable)
{
    const auto ttl = juce::File (deliverable.lv2Bundle).getChildFile ("dsp.ttl").loadFileAsString();
    const auto list = ttl.fromFirstOccurrenceOf ("patch:writable", false, false).upToFirstOccurrenceOf (";", false, false);

    juce::StringArray entries;
    entries.addTokens (list, ",", "");

    std::vector<juce::String> ids;

    for (const auto& entry : entries)
        ids.push_back (entry.trim().fromFirstOccurrenceOf ("plug:", false, false));

    return ids;
}

// Sine of a different frequency per channel, so a swapped or duplicated channel shows.
void fillSine (juce::AudioBuffer<float>& buffer, juce::int64 startSample)
{
    constexpr double frequencies[2] { 440.0, 697.0 };

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i,
                              0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * frequencies[channel % 2]
                                                         * (double) (startSample + i) / sampleRate));
}

struct Triple
{
    juce::String subject, predicate, object;
};

// N-Triples as serdi writes them: one "<subject> <predicate> object ." a line.
std::vector<Triple> parseNTriples (const juce::String& text)
{
    juce::StringArray lines;
    lines.addLines (text);
    std::vector<Triple> triples;

    for (const auto& line : lines)
    {
        if (line.trim().isEmpty())
            continue;

        const auto rest = line.fromFirstOccurrenceOf (" ", false, false);
        triples.push_back ({ line.upToFirstOccurrenceOf (" ", false, false),
                             rest.upToFirstOccurrenceOf (" ", false, false),
                             rest.fromFirstOccurrenceOf (" ", false, false).trimEnd().upToLastOccurrenceOf (" .", false, false) });
    }

    return triples;
}

// The text of a quoted N-Triples literal, escapes undone.
juce::String literalText (const juce::String& object)
{
    juce::String text;
    auto escaped = false;

    for (int i = 1; i < object.length(); ++i)
    {
        const auto c = object[i];

        if (escaped)
        {
            text << (c == 'n' ? juce::String ("\n") : c == 'r' ? juce::String ("\r") : c == 't' ? juce::String ("\t")
                                                                                        : juce::String::charToString (c));
            escaped = false;
        }
        else if (c == '\\')
        {
            escaped = true;
        }
        else if (c == '"')
        {
            break;
        }
        else
        {
            text << juce::String::charToString (c);
        }
    }

    return text;
}

// The fixture with the helpers of the tests below.
class HostedPlugin : public HostedPluginTest
{
protected:
    // The in-process program behind each program the host lists: the same index for VST3. JUCE's LV2
    // host lists the presets in an order of its own (that of lilv's node set), so there each is
    // found by its name, which is unique in the list; -1 when no program bears it.
    std::vector<int> programsInHostOrder (VoiceProcessor& reference) const
    {
        std::vector<int> programs;

        for (int i = 0; i < instance->getNumPrograms(); ++i)
        {
            if (format() == Format::vst3)
            {
                programs.push_back (i);
                continue;
            }

            const auto name = instance->getProgramName (i);
            auto program = reference.getNumPrograms() - 1;

            while (program >= 0 && reference.getProgramName (program) != name)
                --program;

            programs.push_back (program);
        }

        return programs;
    }

    bool hostShowsAll (const std::vector<juce::AudioProcessorParameter*>& hosted, VoiceProcessor& reference) const
    {
        for (const auto* parameter : hosted)
        {
            const auto id = pluginIdFor (hostedId (*parameter));
            const auto* expected = findInProcess (reference, id);

            if (expected == nullptr || ! hostShows (*parameter, *expected))
                return false;
        }

        return true;
    }

    // The host shows the normalised value for VST3; JUCE's LV2 host knows only the declared plain
    // range, so there the plain number is what it shows.
    ::testing::AssertionResult hostShows (const juce::AudioProcessorParameter& hosted, const juce::AudioProcessorParameter& inProcess) const
    {
        if (format() == Format::vst3 || ! hosted.getAllValueStrings().isEmpty())
        {
            // An LV2 enumeration holds its index as a fraction of the declared range, as in the
            // processor, and shows the label of the entry at that value.
            if (std::abs (hosted.getValue() - inProcess.getValue()) > 1.0e-6f)
                return ::testing::AssertionFailure() << "the host holds " << hosted.getValue() << " instead of " << inProcess.getValue();

            if (format() == Format::lv2 && hosted.getText (hosted.getValue(), 1024) != inProcess.getText (inProcess.getValue(), 1024))
                return ::testing::AssertionFailure() << "the host shows " << hosted.getText (hosted.getValue(), 1024)
                                                     << " instead of " << inProcess.getText (inProcess.getValue(), 1024);

            return ::testing::AssertionSuccess();
        }

        const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (&inProcess);
        const auto plain = ranged != nullptr ? ranged->convertFrom0to1 (inProcess.getValue()) : inProcess.getValue();
        const auto shown = hosted.getText (hosted.getValue(), 1024).getFloatValue();

        if (std::abs (shown - plain) > 1.0e-5f * std::max (1.0f, std::abs (plain)))
            return ::testing::AssertionFailure() << "the host shows " << shown << " instead of " << plain;

        return ::testing::AssertionSuccess();
    }
};

TEST_P (HostedPlugin, LoadsAsTheNamedStereoEffect)
{
    EXPECT_EQ (description.name, deliverable().build.pluginName);
    EXPECT_EQ (instance->getName(), deliverable().build.pluginName);
    EXPECT_FALSE (description.isInstrument);
    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());

    const auto layout = instance->getBusesLayout();
    EXPECT_EQ (layout.inputBuses, juce::Array<juce::AudioChannelSet> { juce::AudioChannelSet::stereo() });
    EXPECT_EQ (layout.outputBuses, juce::Array<juce::AudioChannelSet> { juce::AudioChannelSet::stereo() });
}

TEST_P (HostedPlugin, ShowsTheStageParametersWithTheirNames)
{
    VoiceProcessor reference { deliverable().build };
    const auto hosted = ownParameters (reference);

    std::vector<juce::String> ids;

    for (const auto* parameter : hosted)
        ids.push_back (hostedId (*parameter));

    ASSERT_EQ (ids, expectedHostedIds());

    for (const auto* parameter : hosted)
    {
        const auto id = pluginIdFor (hostedId (*parameter));
        const auto* expected = findInProcess (reference, id);
        ASSERT_NE (expected, nullptr) << id;
        EXPECT_EQ (parameter->getName (1024), expected->getName (1024)) << id;
    }

    // The exposed list is the in-process processor's list, in its order.
    std::vector<juce::String> inProcessIds;

    for (const auto* parameter : reference.getParameters())
        if (const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (parameter))
            inProcessIds.push_back (withId->getParameterID());

    EXPECT_EQ (inProcessIds, hostOrder (deliverable()));

    // JUCE's LV2 host sorts, so the plug-in's own order shows only in the bundle's declaration.
    if (format() == Format::lv2)
    {
        EXPECT_EQ (declaredLv2Order (deliverable()), hostOrder (deliverable()));
    }
}

TEST_P (HostedPlugin, ShowsTheDefaultsOfTheInProcessProcessor)
{
    VoiceProcessor reference { deliverable().build };

    for (const auto* parameter : ownParameters (reference))
    {
        const auto id = pluginIdFor (hostedId (*parameter));
        const auto* expected = findInProcess (reference, id);
        ASSERT_NE (expected, nullptr) << id;

        const auto expectedText = expected->getText (expected->getDefaultValue(), 1024);
        const auto hostedText = parameter->getText (parameter->getDefaultValue(), 1024);

        if (format() == Format::vst3)
        {
            EXPECT_NEAR (parameter->getDefaultValue(), expected->getDefaultValue(), 1.0e-6f) << id;
            EXPECT_EQ (hostedText, expectedText) << id;
        }
        else if (parameter->getAllValueStrings().isEmpty())
        {
            // JUCE's LV2 host knows only the declared plain range and shows the bare number.
            const auto expectedValue = plainDefault (*expected);
            EXPECT_NEAR (hostedText.getFloatValue(), expectedValue, 1.0e-5f * std::max (1.0f, std::abs (expectedValue))) << id;
        }
        else
        {
            // Enumerations show the plug-in's own labels.
            EXPECT_EQ (hostedText, expectedText) << id;
        }
    }
}

TEST_P (HostedPlugin, NamesTheBypassToTheHost)
{
    auto* bypass = instance->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (hostedId (*bypass), format() == Format::vst3 ? vst3IdFor ("bypass") : lv2EnabledPortId);

    // JUCE's LV2 host inverts lv2:enabled, so in both formats the host reads 0 as "not bypassed".
    EXPECT_EQ (bypass->getDefaultValue(), 0.0f);
}

TEST_P (HostedPlugin, OffersItsStageOnlyProgramsByName)
{
    VoiceProcessor reference { deliverable().build };
    const auto numPrograms = deliverable().numPresets + 1;
    ASSERT_EQ (reference.getNumPrograms(), numPrograms);
    ASSERT_EQ (instance->getNumPrograms(), numPrograms);

    std::vector<juce::String> names, expected;

    for (int i = 0; i < numPrograms; ++i)
    {
        names.push_back (instance->getProgramName (i));
        expected.push_back (reference.getProgramName (i));
    }

    if (format() == Format::lv2)
    {
        std::sort (names.begin(), names.end());
        std::sort (expected.begin(), expected.end());
    }

    EXPECT_EQ (names, expected);
}

TEST_P (HostedPlugin, AProgramChangeChangesTheParametersTheHostSees)
{
    constexpr int blockSize = 512;
    // JUCE's LV2 host re-creates the plug-in on prepare, so programs are chosen after it.
    instance->prepareToPlay (sampleRate, blockSize);

    VoiceProcessor reference { deliverable().build };
    const auto hosted = ownParameters (reference);
    const auto programs = programsInHostOrder (reference);
    ASSERT_EQ (programs.size(), (size_t) reference.getNumPrograms());
    ASSERT_TRUE (std::is_permutation (programs.begin(), programs.end(), programsInOrder (reference).begin()));

    // Every program the host lists, then back to the first one.
    std::vector<int> sequence (programs.size());
    std::iota (sequence.begin(), sequence.end(), 1);
    sequence.back() = 0;

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    int changes = 0;

    // After being prepared, an LV2 plug-in tells JUCE's LV2 host every value with its first block;
    // until then that host holds the values the description declares, written as decimals, which
    // the exact ones differ from in their last bits. The programs are chosen once it has heard them.
    if (format() == Format::lv2)
    {
        const HeardValues heard (*instance);
        ASSERT_TRUE (waitUntil ([&]
        {
            block.clear();
            instance->processBlock (block, midi);
            return heard.heardEach (hosted);
        })) << "the host never heard every value";
    }

    for (const auto hostProgram : sequence)
    {
        const auto program = programs[(size_t) hostProgram];
        SCOPED_TRACE (reference.getProgramName (program).toStdString());
        const auto before = valuesOf (hosted);
        const auto referenceBefore = valuesOf (reference.getParameters());

        instance->setCurrentProgram (hostProgram);
        reference.setCurrentProgram (program);

        // The VST3 plug-in loads the program on its own message thread, and JUCE's VST3 host hears of
        // the changed parameters as they are set; the LV2 plug-in loads it within the host's restore,
        // and JUCE's LV2 wrapper reports them to its host in its next run.
        waitUntil ([&]
        {
            block.clear();
            instance->processBlock (block, midi);
            return hostShowsAll (hosted, reference);
        });
        deliverMessages();

        EXPECT_EQ (instance->getCurrentProgram(), hostProgram);

        for (const auto* parameter : hosted)
        {
            const auto id = pluginIdFor (hostedId (*parameter));
            const auto* expected = findInProcess (reference, id);
            ASSERT_NE (expected, nullptr) << id;
            EXPECT_TRUE (hostShows (*parameter, *expected)) << id;
        }

        // The host sees a change exactly when the program changed a parameter.
        const auto changed = valuesOf (hosted) != before;
        EXPECT_EQ (changed, valuesOf (reference.getParameters()) != referenceBefore);
        changes += changed ? 1 : 0;
    }

    // Not vacuous: most program changes move parameters.
    EXPECT_GE (changes, (int) sequence.size() / 2);
}

// An LV2 bundle declares one fixed set of ports, the default stereo in and out, so only the VST3
// forms can be asked for other layouts.
class HostedVst3Plugin : public HostedPlugin
{
};

TEST_P (HostedVst3Plugin, AcceptsMonoAndStereoLayouts)
{
    const auto layoutOf = [] (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        return layout;
    };

    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    EXPECT_TRUE (instance->checkBusesLayoutSupported (layoutOf (mono, mono)));
    EXPECT_TRUE (instance->checkBusesLayoutSupported (layoutOf (mono, stereo)));
    EXPECT_TRUE (instance->checkBusesLayoutSupported (layoutOf (stereo, stereo)));
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layoutOf (stereo, mono)));
}

// The LV2 description JUCE's LV2 wrapper generated for the bundle at build time.
class Lv2Description : public ::testing::TestWithParam<int>
{
protected:
    const Deliverable& deliverable() const { return deliverables()[(size_t) GetParam()]; }
    juce::File bundle() const { return juce::File (deliverable().lv2Bundle); }

    juce::String presetUri (int program) const
    {
        return "<" + juce::String (deliverable().lv2Uri) + ":preset" + juce::String (program + 1) + ">";
    }
};

// The wrapper writes each program name verbatim between double quotes, so a quote or a backslash in
// a name would end the label early or start an escape.
TEST_P (Lv2Description, QuotesEveryProgramNameIntact)
{
    VoiceProcessor reference { deliverable().build };
    juce::StringArray lines;
    lines.addLines (bundle().getChildFile ("manifest.ttl").loadFileAsString());

    std::vector<juce::String> labels, expected;

    for (const auto& line : lines)
    {
        const auto statement = line.trim();

        if (! statement.startsWith ("rdfs:label"))
            continue;

        EXPECT_TRUE (statement.startsWith ("rdfs:label \"") && statement.endsWith ("\" ;")) << statement;
        const auto label = statement.fromFirstOccurrenceOf ("\"", false, false).upToLastOccurrenceOf ("\"", false, false);
        EXPECT_FALSE (label.containsAnyOf ("\"\\")) << statement;
        labels.push_back (label);
    }

    for (int program = 0; program < reference.getNumPrograms(); ++program)
        expected.push_back (reference.getProgramName (program));

    EXPECT_EQ (labels, expected);
    EXPECT_EQ ((int) expected.size(), deliverable().numPresets + 1);
}

// A real Turtle parser reads every file of the bundle, and finds one preset per program with its
// name and its program number.
TEST_P (Lv2Description, ParsesAsTurtleWithOnePresetPerProgram)
{
#ifndef TARVIK_SERDI
    GTEST_SKIP() << "serdi, a Turtle parser, is not installed";
#else
    const auto parse = [] (const juce::File& file, juce::String& triples)
    {
        juce::ChildProcess serdi;

        if (! serdi.start (juce::StringArray { TARVIK_SERDI, "-i", "turtle", "-o", "ntriples", file.getFullPathName() },
                           juce::ChildProcess::wantStdOut))
            return false;

        triples = serdi.readAllProcessOutput();
        return serdi.waitForProcessToFinish (10000) && serdi.getExitCode() == 0;
    };

    const auto files = bundle().findChildFiles (juce::File::findFiles, false, "*.ttl");
    EXPECT_EQ (files.size(), 3);
    juce::String manifest;

    for (const auto& file : files)
    {
        juce::String triples;
        EXPECT_TRUE (parse (file, triples)) << file.getFileName();

        if (file.getFileName() == "manifest.ttl")
            manifest = triples;
    }

    const juce::String rdfType ("<http://www.w3.org/1999/02/22-rdf-syntax-ns#type>");
    const juce::String presetClass ("<http://lv2plug.in/ns/ext/presets#Preset>");
    const juce::String label ("<http://www.w3.org/2000/01/rdf-schema#label>");
    const juce::String appliesTo ("<http://lv2plug.in/ns/lv2core#appliesTo>");
    const juce::String stateOf ("<http://lv2plug.in/ns/ext/state#state>");
    const auto pluginUri = "<" + juce::String (deliverable().lv2Uri) + ">";
    const auto programKey = "<" + juce::String (deliverable().lv2Uri) + ":Program>";

    std::set<juce::String> presets;
    std::map<juce::String, std::vector<juce::String>> labels;
    std::map<juce::String, juce::String> targets, states, programs;

    for (const auto& triple : parseNTriples (manifest))
    {
        if (triple.predicate == rdfType && triple.object == presetClass)
            presets.insert (triple.subject);
        else if (triple.predicate == label)
            labels[triple.subject].push_back (literalText (triple.object));
        else if (triple.predicate == appliesTo)
            targets[triple.subject] = triple.object;
        else if (triple.predicate == stateOf)
            states[triple.subject] = triple.object;
        else if (triple.predicate == programKey)
            programs[triple.subject] = triple.object;
    }

    VoiceProcessor reference { deliverable().build };
    std::set<juce::String> expectedPresets;

    for (int program = 0; program < reference.getNumPrograms(); ++program)
    {
        const auto uri = presetUri (program);
        SCOPED_TRACE (uri);
        expectedPresets.insert (uri);

        EXPECT_EQ (labels[uri], std::vector<juce::String> { reference.getProgramName (program) });
        EXPECT_EQ (targets[uri], pluginUri);
        EXPECT_EQ (programs[states[uri]], "\"" + juce::String (program) + "\"^^<http://www.w3.org/2001/XMLSchema#int>");
    }

    EXPECT_EQ (presets, expectedPresets);
    EXPECT_EQ (labels.size(), expectedPresets.size());
#endif
}

// Every list the bundle declares offers the plug-in's own options, each at the plain value that
// selects it, so a host offering the list as a menu sends what the option's label names.
TEST_P (Lv2Description, DeclaresEachListEntryAtTheValueThatSelectsIt)
{
#ifndef TARVIK_SERDI
    GTEST_SKIP() << "serdi, a Turtle parser, is not installed";
#else
    juce::ChildProcess serdi;
    ASSERT_TRUE (serdi.start (juce::StringArray { TARVIK_SERDI, "-i", "turtle", "-o", "ntriples",
                                                  bundle().getChildFile ("dsp.ttl").getFullPathName() },
                              juce::ChildProcess::wantStdOut));
    const auto triples = parseNTriples (serdi.readAllProcessOutput());
    ASSERT_TRUE (serdi.waitForProcessToFinish (10000));
    ASSERT_EQ (serdi.getExitCode(), 0u);

    const juce::String scalePoint ("<http://lv2plug.in/ns/lv2core#scalePoint>");
    const juce::String label ("<http://www.w3.org/2000/01/rdf-schema#label>");
    const juce::String value ("<http://www.w3.org/1999/02/22-rdf-syntax-ns#value>");

    std::map<juce::String, juce::String> labels, values;
    std::map<juce::String, std::vector<juce::String>> pointsOf;

    for (const auto& triple : triples)
    {
        if (triple.predicate == scalePoint)
            pointsOf[triple.subject].push_back (triple.object);
        else if (triple.predicate == label)
            labels[triple.subject] = literalText (triple.object);
        else if (triple.predicate == value)
            values[triple.subject] = literalText (triple.object);
    }

    using Entries = std::map<juce::String, float>;
    std::map<juce::String, Entries> declared, expected;

    for (const auto& [subject, points] : pointsOf)
        for (const auto& point : points)
            declared[subject][labels[point]] = values[point].getFloatValue();

    VoiceProcessor reference { deliverable().build };

    for (const auto* parameter : reference.getParameters())
    {
        const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter);
        const auto steps = parameter->getNumSteps();

        if (ranged == nullptr || ! parameter->isDiscrete() || steps < 2 || steps >= 1000)
            continue;

        auto& entries = expected["<" + juce::String (deliverable().lv2Uri) + ":" + ranged->getParameterID() + ">"];

        for (int i = 0; i < steps; ++i)
        {
            const auto normalised = (float) i / (float) (steps - 1);
            entries[ranged->getText (normalised, 1024)] = ranged->convertFrom0to1 (normalised);
        }
    }

    // Not vacuous: every plug-in has its stage switch at least.
    EXPECT_FALSE (expected.empty());
    EXPECT_EQ (declared, expected);
#endif
}

// A host loads several of the plug-ins side by side, each bundle with its own copy of JUCE. Should
// those copies bind to one another's symbols, a later plug-in runs code of an earlier one on its
// own data; restoring state was where that crashed.
class SuiteInOneHost : public ::testing::TestWithParam<Format>
{
};

TEST_P (SuiteInOneHost, ChainsAllSevenAndRestoresTheirStates)
{
    constexpr int blockSize = 512;
    juce::AudioPluginFormatManager formatManager;
    formatManager.addDefaultFormats();
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> chain;

    for (const auto& deliverable : deliverables())
    {
        const auto description = findDescription (formatManager, deliverable, GetParam());
        ASSERT_NE (description, nullptr) << deliverable.label;

        juce::String error;
        auto instance = formatManager.createPluginInstance (*description, sampleRate, blockSize, error);
        ASSERT_NE (instance, nullptr) << deliverable.label << ": " << error;

        instance->prepareToPlay (sampleRate, blockSize);
        chain.push_back (std::move (instance));
    }

    for (auto& instance : chain)
    {
        juce::MemoryBlock state;
        instance->getStateInformation (state);
        ASSERT_GT (state.getSize(), 0u) << instance->getName();
        instance->setStateInformation (state.getData(), (int) state.getSize());

        // JUCE's LV2 host re-creates the plug-in on prepare and restores its state into the new one.
        instance->prepareToPlay (sampleRate, blockSize);
    }

    juce::AudioBuffer<float> input (2, blockSize), block (2, blockSize);
    juce::MidiBuffer midi;

    for (int b = 0; b < 8; ++b)
    {
        fillSine (input, (juce::int64) b * blockSize);
        block.makeCopyOf (input);

        for (auto& instance : chain)
            instance->processBlock (block, midi);
    }

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto* samples = block.getReadPointer (channel);
        ASSERT_TRUE (std::all_of (samples, samples + blockSize, [] (float s) { return std::isfinite (s); }));

        // Every stage works on the sine at its defaults; the voice must still come through.
        EXPECT_GT (juce::Decibels::gainToDecibels (block.getRMSLevel (channel, 0, blockSize) / input.getRMSLevel (channel, 0, blockSize)),
                   -20.0f);
    }
}

std::string formatCaseName (const ::testing::TestParamInfo<Format>& info)
{
    return nameOf (info.param);
}

INSTANTIATE_TEST_SUITE_P (Hosting, SuiteInOneHost, ::testing::Values (Format::vst3, Format::lv2), formatCaseName);

INSTANTIATE_TEST_SUITE_P (Hosting, HostedPlugin,
                          ::testing::Combine (::testing::Range (0, 7), ::testing::Values (Format::vst3, Format::lv2)),
                          caseName);

std::string deliverableName (const ::testing::TestParamInfo<int>& info)
{
    return deliverables()[(size_t) info.param].label;
}

INSTANTIATE_TEST_SUITE_P (Hosting, Lv2Description, ::testing::Range (0, 7), deliverableName);

INSTANTIATE_TEST_SUITE_P (Hosting, HostedVst3Plugin,
                          ::testing::Combine (::testing::Range (0, 7), ::testing::Values (Format::vst3)),
                          caseName);
} // namespace
