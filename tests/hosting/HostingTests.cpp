#include "engine/VoiceProcessor.h"
#include "support/ExposedParameters.h"
#include "plugin/Builds.h"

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

// JUCE's own message pump, declared here because runDispatchLoopUntil() is compiled out
// (JUCE_MODAL_LOOPS_PERMITTED is 0 for the whole project). A latency a VST3 plug-in sets while
// being activated reaches JUCE's host only as a restart request handled on the message thread.
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
enum class Format
{
    vst3,
    lv2
};

struct Deliverable
{
    const char* label;
    const BuildConstants& build;
    const char* lv2Uri;
    const char* vst3Bundle;
    const char* lv2Bundle;
    int numPresets;     // its stage-only factory presets; the host also lists "Default"
};

const std::array<Deliverable, 7>& deliverables()
{
    static const std::array<Deliverable, 7> all {
        Deliverable { "EQ", Builds::eq, "https://pelkaudio.example/lv2/tarvik-eq",
                      TARVIK_VST3_BUNDLE_TarvikEQ, TARVIK_LV2_BUNDLE_TarvikEQ, 26 },
        Deliverable { "DeEsser", Builds::deEsser, "https://pelkaudio.example/lv2/tarvik-de-esser",
                      TARVIK_VST3_BUNDLE_TarvikDeEsser, TARVIK_LV2_BUNDLE_TarvikDeEsser, 19 },
        Deliverable { "Limiter", Builds::limiter, "https://pelkaudio.example/lv2/tarvik-limiter",
                      TARVIK_VST3_BUNDLE_TarvikLimiter, TARVIK_LV2_BUNDLE_TarvikLimiter, 10 },
        Deliverable { "Input", Builds::input, "https://pelkaudio.example/lv2/tarvik-input",
                      TARVIK_VST3_BUNDLE_TarvikInput, TARVIK_LV2_BUNDLE_TarvikInput, 14 },
        Deliverable { "Compressor", Builds::compressor, "https://pelkaudio.example/lv2/tarvik-compressor",
                      TARVIK_VST3_BUNDLE_TarvikCompressor, TARVIK_LV2_BUNDLE_TarvikCompressor, 24 },
        Deliverable { "Expander", Builds::expander, "https://pelkaudio.example/lv2/tarvik-expander",
                      TARVIK_VST3_BUNDLE_TarvikExpander, TARVIK_LV2_BUNDLE_TarvikExpander, 20 },
        Deliverable { "Loudness", Builds::loudness, "https://pelkaudio.example/lv2/tarvik-loudness",
                      TARVIK_VST3_BUNDLE_TarvikLoudness, TARVIK_LV2_BUNDLE_TarvikLoudness, 5 },
    };
    return all;
}

// The plug-in's parameter ids in the order it shows them to its host.
std::vector<juce::String> hostOrder (const Deliverable& deliverable)
{
    const auto& ids = exposedParameters (deliverable.build);
    return { ids.begin(), ids.end() };
}

constexpr double sampleRate = 48000.0;
// The latency the same build reports in process: the host must see exactly this.
int reportedLatencyOf (const BuildConstants& build)
{
    VoiceProcessor processor (build);
    processor.prepareToPlay (48000.0, 512);
    return processor.getLatencySamples();
}

void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

template <typename Condition>
void pumpMessagesUntil (Condition&& condition, int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (! condition() && juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);

    // Whatever else the same change queued.
    pumpMessages (10);
}

std::vector<int> programsInOrder (VoiceProcessor& processor)
{
    std::vector<int> programs ((size_t) processor.getNumPrograms());
    std::iota (programs.begin(), programs.end(), 0);
    return programs;
}

// JUCE's VST3 wrapper names a parameter to the host by a hash of its string ID.
juce::String vst3IdFor (const juce::String& parameterId)
{
    return juce::String (static_cast<juce::uint32> (parameterId.hashCode()) & 0x7fffffffu);
}

// JUCE's LV2 host names a patch parameter "des:" + its property URI, which JUCE's LV2 wrapper
// builds from the plug-in URI and the parameter ID.
juce::String lv2IdFor (const Deliverable& deliverable, const juce::String& parameterId)
{
    return "des:" + juce::String (deliverable.lv2Uri) + ":" + parameterId;
}

// The one control port JUCE's LV2 host turns into a parameter: lv2:enabled, which it also makes
// the host-side bypass. JUCE's LV2 wrapper drives the plug-in's own bypass from it.
const juce::String lv2EnabledPortId { "sym:enabled" };

// JUCE's VST3 wrapper adds a program-change parameter with this ID when there is more than one program.
const juce::String vst3ProgramParameterId { juce::String (static_cast<juce::uint32> (0x70727374)) };

juce::String hostedId (const juce::AudioProcessorParameter& parameter)
{
    if (const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter))
        return hosted->getParameterID();

    return {};
}

const juce::AudioProcessorParameter* findInProcess (const VoiceProcessor& processor, const juce::String& id)
{
    for (const auto* parameter : processor.getParameters())
        if (const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (parameter))
            if (withId->getParameterID() == id)
                return parameter;

    return nullptr;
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

double rms (const std::vector<float>& signal, size_t start)
{
    double sum = 0.0;

    for (auto i = start; i < signal.size(); ++i)
        sum += (double) signal[i] * signal[i];

    return std::sqrt (sum / (double) (signal.size() - start));
}

// Normalised correlation of output against input delayed by lag, over the settled tail.
double correlationAtLag (const std::vector<float>& input, const std::vector<float>& output, size_t lag, size_t start)
{
    double cross = 0.0, inEnergy = 0.0, outEnergy = 0.0;

    for (auto i = start; i < output.size(); ++i)
    {
        const auto x = (double) input[i - lag];
        const auto y = (double) output[i];
        cross += x * y;
        inEnergy += x * x;
        outEnergy += y * y;
    }

    return inEnergy > 0.0 && outEnergy > 0.0 ? cross / std::sqrt (inEnergy * outEnergy) : 0.0;
}

template <typename Parameters>
std::vector<float> valuesOf (const Parameters& parameters)
{
    std::vector<float> values;

    for (const auto* parameter : parameters)
        values.push_back (parameter->getValue());

    return values;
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

const char* nameOf (Format format)
{
    return format == Format::vst3 ? "VST3" : "LV2";
}

void PrintTo (Format format, std::ostream* stream)
{
    *stream << nameOf (format);
}

juce::AudioPluginFormat* findFormat (juce::AudioPluginFormatManager& formatManager, Format format)
{
    for (auto* candidate : formatManager.getFormats())
        if (candidate->getName() == nameOf (format))
            return candidate;

    return nullptr;
}

// The one description the host finds for the deliverable: by bundle path for VST3, by URI for LV2.
std::unique_ptr<juce::PluginDescription> findDescription (juce::AudioPluginFormatManager& formatManager,
                                                          const Deliverable& deliverable,
                                                          Format format)
{
    auto* pluginFormat = findFormat (formatManager, format);

    if (pluginFormat == nullptr)
        return {};

    juce::OwnedArray<juce::PluginDescription> found;

    if (format == Format::vst3)
    {
        pluginFormat->findAllTypesForFile (found, deliverable.vst3Bundle);
    }
    else
    {
        // JUCE's LV2 host ignores LV2_PATH: the folder holding the bundle has to be searched explicitly.
        const juce::FileSearchPath folder { juce::File (deliverable.lv2Bundle).getParentDirectory().getFullPathName() };

        if (! pluginFormat->searchPathsForPlugins (folder, false).contains (deliverable.lv2Uri))
            return {};

        pluginFormat->findAllTypesForFile (found, deliverable.lv2Uri);
    }

    if (found.size() != 1)
        return {};

    return std::unique_ptr<juce::PluginDescription> (found.removeAndReturn (0));
}

class HostedPlugin : public ::testing::TestWithParam<std::tuple<int, Format>>
{
protected:
    const Deliverable& deliverable() const { return deliverables()[(size_t) std::get<0> (GetParam())]; }
    Format format() const { return std::get<1> (GetParam()); }

    void SetUp() override
    {
        formatManager.addDefaultFormats();
        auto found = findDescription (formatManager, deliverable(), format());
        ASSERT_NE (found, nullptr) << "no " << nameOf (format()) << " plug-in found for " << deliverable().label;
        description = *found;

        juce::String error;
        instance = formatManager.createPluginInstance (description, sampleRate, 512, error);
        ASSERT_NE (instance, nullptr) << error;
    }

    // The hosted parameters that stand for the plug-in's own, in host order; JUCE's additions are
    // checked and taken off here.
    std::vector<juce::AudioProcessorParameter*> ownParameters (VoiceProcessor& reference) const
    {
        auto hosted = std::vector<juce::AudioProcessorParameter*> (instance->getParameters().begin(),
                                                                  instance->getParameters().end());

        if (format() == Format::vst3)
        {
            const auto hasProgramParameter = ! hosted.empty() && hostedId (*hosted.back()) == vst3ProgramParameterId;
            EXPECT_EQ (hasProgramParameter, reference.getNumPrograms() > 1);

            if (hasProgramParameter)
                hosted.pop_back();
        }
        else
        {
            EXPECT_TRUE (! hosted.empty() && hostedId (*hosted.front()) == lv2EnabledPortId);

            if (! hosted.empty() && hostedId (*hosted.front()) == lv2EnabledPortId)
                hosted.erase (hosted.begin());
        }

        return hosted;
    }

    // What the host should show for the plug-in's parameters, in host order: the plug-in's order for
    // VST3; for LV2, JUCE's host sorts patch parameters by property URI.
    std::vector<juce::String> expectedHostedIds() const
    {
        std::vector<juce::String> ids;

        for (const auto& id : hostOrder (deliverable()))
            ids.push_back (format() == Format::vst3 ? vst3IdFor (id) : lv2IdFor (deliverable(), id));

        if (format() == Format::lv2)
            std::sort (ids.begin(), ids.end());

        return ids;
    }

    juce::String pluginIdFor (const juce::String& hostId) const
    {
        for (const auto& id : hostOrder (deliverable()))
            if ((format() == Format::vst3 ? vst3IdFor (id) : lv2IdFor (deliverable(), id)) == hostId)
                return id;

        return {};
    }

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

    // The host shows the normalised value for VST3; JUCE's LV2 host knows only the declared plain
    // range, so there the plain number is what it shows.
    void expectHostShows (const juce::AudioProcessorParameter& hosted, const juce::AudioProcessorParameter& inProcess,
                          const juce::String& id) const
    {
        if (format() == Format::vst3)
        {
            EXPECT_NEAR (hosted.getValue(), inProcess.getValue(), 1.0e-6f) << id;
        }
        else if (hosted.getAllValueStrings().isEmpty())
        {
            const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (&inProcess);
            const auto plain = ranged != nullptr ? ranged->convertFrom0to1 (inProcess.getValue()) : inProcess.getValue();
            EXPECT_NEAR (hosted.getText (hosted.getValue(), 1024).getFloatValue(), plain, 1.0e-5f * std::max (1.0f, std::abs (plain))) << id;
        }
        else
        {
            // An enumeration holds its index as a fraction of the declared range, as in the processor.
            // Its labels are not compared: JUCE's LV2 wrapper declares the scale points at normalised
            // values, so the host labels a choice of more than two by the wrong entry.
            EXPECT_NEAR (hosted.getValue(), inProcess.getValue(), 1.0e-6f) << id;
        }
    }

    // Runs a stereo sine through the plug-in in blocks of blockSize and checks that each output
    // channel is finite and carries its own input channel at full level.
    // The plug-in's own stage switch, as the host sees it.
    juce::AudioProcessorParameter* ownStageSwitch() const
    {
        const auto id = juce::String (deliverable().build.stagePrefix) + "On";
        const auto wanted = format() == Format::vst3 ? vst3IdFor (id) : lv2IdFor (deliverable(), id);

        for (auto* parameter : instance->getParameters())
            if (hostedId (*parameter) == wanted)
                return parameter;

        return nullptr;
    }

    // With its stage switched off through the host, the plug-in must be a pure delay of exactly
    // the latency it reports.
    void checkPassesSineThrough (int blockSize)
    {
        instance->releaseResources();
        instance->prepareToPlay (sampleRate, blockSize);

        auto* stageSwitch = ownStageSwitch();
        ASSERT_NE (stageSwitch, nullptr);
        stageSwitch->setValue (0.0f);
        const auto reportedLatency = reportedLatencyOf (deliverable().build);

        constexpr int numBlocks = 12;
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        std::vector<float> input[2], output[2];

        for (int b = 0; b < numBlocks; ++b)
        {
            fillSine (block, (juce::int64) b * blockSize);

            for (int channel = 0; channel < 2; ++channel)
                input[channel].insert (input[channel].end(), block.getReadPointer (channel),
                                       block.getReadPointer (channel) + blockSize);

            instance->processBlock (block, midi);

            for (int channel = 0; channel < 2; ++channel)
                output[channel].insert (output[channel].end(), block.getReadPointer (channel),
                                        block.getReadPointer (channel) + blockSize);
        }

        // Leave out the first two blocks, so the delay line has filled and the switch has faded.
        const auto settled = (size_t) (2 * blockSize);

        for (int channel = 0; channel < 2; ++channel)
        {
            SCOPED_TRACE ("channel " + std::to_string (channel) + ", blocks of " + std::to_string (blockSize));

            ASSERT_TRUE (std::all_of (output[channel].begin(), output[channel].end(), [] (float s) { return std::isfinite (s); }));
            EXPECT_NEAR (juce::Decibels::gainToDecibels (rms (output[channel], settled) / rms (input[channel], settled)), 0.0, 0.1);

            // The host lines tracks up by the reported latency: the output must be delayed by exactly that.
            EXPECT_GT (correlationAtLag (input[channel], output[channel], reportedLatency, settled), 0.99999);
            EXPECT_LT (correlationAtLag (input[channel], output[channel], reportedLatency - 1, settled), 0.9999);
            EXPECT_LT (correlationAtLag (input[1 - channel], output[channel], reportedLatency, settled), 0.5);
        }
    }

    juce::AudioPluginFormatManager formatManager;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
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

TEST_P (HostedPlugin, PassesAStereoSineThroughInBlocksOf512)
{
    checkPassesSineThrough (512);
}

TEST_P (HostedPlugin, PassesAStereoSineThroughInBlocksOf1300)
{
    checkPassesSineThrough (1300);
}

TEST_P (HostedPlugin, ReportsItsLatencyOnceRunning)
{
    instance->prepareToPlay (sampleRate, 512);

    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    fillSine (block, 0);
    instance->processBlock (block, midi);
    pumpMessages (200);

    // The look-ahead plus the input stage's oversampling, in every build.
    EXPECT_EQ (instance->getLatencySamples(), 36);
    EXPECT_EQ (reportedLatencyOf (deliverable().build), 36);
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

    for (const auto hostProgram : sequence)
    {
        const auto program = programs[(size_t) hostProgram];
        SCOPED_TRACE (reference.getProgramName (program).toStdString());
        const auto before = valuesOf (hosted);
        const auto referenceBefore = valuesOf (reference.getParameters());

        instance->setCurrentProgram (hostProgram);
        reference.setCurrentProgram (program);

        // JUCE's LV2 wrapper reports changed parameters to its host in its next run; JUCE's VST3 host
        // re-reads them when the restart request the program change causes reaches its message thread.
        block.clear();
        instance->processBlock (block, midi);
        const auto expectedValues = valuesOf (reference.getParameters());
        pumpMessagesUntil ([&] { return valuesOf (hosted) != before || expectedValues == referenceBefore; }, 2000);

        EXPECT_EQ (instance->getCurrentProgram(), hostProgram);

        for (const auto* parameter : hosted)
        {
            const auto id = pluginIdFor (hostedId (*parameter));
            const auto* expected = findInProcess (reference, id);
            ASSERT_NE (expected, nullptr) << id;
            expectHostShows (*parameter, *expected, id);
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

std::string caseName (const ::testing::TestParamInfo<HostedPlugin::ParamType>& info)
{
    return std::string (deliverables()[(size_t) std::get<0> (info.param)].label)
           + (std::get<1> (info.param) == Format::vst3 ? "_VST3" : "_LV2");
}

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
