#pragma once

// What the hosting tests share: the seven bundles, how JUCE's hosts name their parameters, finding
// and loading a bundle, and pumping the message loop a VST3 plug-in's restart requests need.

#include "engine/processor/VoiceProcessor.h"
#include "support/ExposedParameters.h"
#include "plugin/Builds.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <array>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

// JUCE's own message pump, declared here because runDispatchLoopUntil() is compiled out
// (JUCE_MODAL_LOOPS_PERMITTED is 0 for the whole project). A latency a VST3 plug-in sets while
// being activated reaches JUCE's host only as a restart request handled on the message thread.
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace HostSupport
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

inline const std::array<Deliverable, 7>& deliverables()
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
inline std::vector<juce::String> hostOrder (const Deliverable& deliverable)
{
    const auto& ids = exposedParameters (deliverable.build);
    return { ids.begin(), ids.end() };
}

// The latency the same build reports in process: the host must see exactly this.
inline int reportedLatencyOf (const BuildConstants& build, double sampleRate = 48000.0)
{
    VoiceProcessor processor (build);
    processor.prepareToPlay (sampleRate, 512);
    return processor.getLatencySamples();
}

inline void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

// Closes a hosted editor once everything waiting on the message queue has run. JUCE 7.0.5's
// XEmbedComponent, which frames an LV2 plug-in's window in JUCE's host, answers some X events with
// an asynchronous call on itself; one still waiting when the editor goes would run on a deleted
// object (seen on a loaded machine). Events that come later find the frame gone and are dropped.
inline void closeEditor (std::unique_ptr<juce::AudioProcessorEditor>& editor)
{
    for (int i = 0; i < 10000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }

    editor.reset();
}

template <typename Condition>
inline void pumpMessagesUntil (Condition&& condition, int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (! condition() && juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);

    // Whatever else the same change queued.
    pumpMessages (10);
}


// JUCE's VST3 wrapper names a parameter to the host by a hash of its string ID.
inline juce::String vst3IdFor (const juce::String& parameterId)
{
    return juce::String (static_cast<juce::uint32> (parameterId.hashCode()) & 0x7fffffffu);
}

// JUCE's LV2 host names a patch parameter "des:" + its property URI, which JUCE's LV2 wrapper
// builds from the plug-in URI and the parameter ID.
inline juce::String lv2IdFor (const Deliverable& deliverable, const juce::String& parameterId)
{
    return "des:" + juce::String (deliverable.lv2Uri) + ":" + parameterId;
}

// The one control port JUCE's LV2 host turns into a parameter: lv2:enabled, which it also makes
// the host-side bypass. While it is off JUCE's LV2 wrapper has the plug-in bypass itself, beside
// and apart from the plug-in's own "bypass".
inline const juce::String lv2EnabledPortId { "sym:enabled" };

// JUCE's VST3 wrapper adds a program-change parameter with this ID when there is more than one program.
inline const juce::String vst3ProgramParameterId { juce::String (static_cast<juce::uint32> (0x70727374)) };

inline juce::String hostedId (const juce::AudioProcessorParameter& parameter)
{
    if (const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter))
        return hosted->getParameterID();

    return {};
}

inline const juce::AudioProcessorParameter* findInProcess (const VoiceProcessor& processor, const juce::String& id)
{
    for (const auto* parameter : processor.getParameters())
        if (const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (parameter))
            if (withId->getParameterID() == id)
                return parameter;

    return nullptr;
}

template <typename Parameters>
inline std::vector<float> valuesOf (const Parameters& parameters)
{
    std::vector<float> values;

    for (const auto* parameter : parameters)
        values.push_back (parameter->getValue());

    return values;
}

inline const char* nameOf (Format format)
{
    return format == Format::vst3 ? "VST3" : "LV2";
}

inline void PrintTo (Format format, std::ostream* stream)
{
    *stream << nameOf (format);
}

inline juce::AudioPluginFormat* findFormat (juce::AudioPluginFormatManager& formatManager, Format format)
{
    for (auto* candidate : formatManager.getFormats())
        if (candidate->getName() == nameOf (format))
            return candidate;

    return nullptr;
}

// The one description the host finds for the deliverable: by bundle path for VST3, by URI for LV2.
inline std::unique_ptr<juce::PluginDescription> findDescription (juce::AudioPluginFormatManager& formatManager,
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

// One plug-in of the suite in one format, loaded by JUCE's own host.
class HostedPluginTest : public ::testing::TestWithParam<std::tuple<int, Format>>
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
        instance = formatManager.createPluginInstance (description, 48000.0, 512, error);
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

    juce::AudioPluginFormatManager formatManager;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

inline std::string caseName (const ::testing::TestParamInfo<HostedPluginTest::ParamType>& info)
{
    return std::string (deliverables()[(size_t) std::get<0> (info.param)].label)
           + (std::get<1> (info.param) == Format::vst3 ? "_VST3" : "_LV2");
}
} // namespace HostSupport
