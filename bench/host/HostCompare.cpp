// Loads each Tarvik plug-in and its closest open-source peer through JUCE's own plug-in hosting
// classes and prints ns per stereo frame side by side: 48 kHz, 512-sample blocks, stereo pink noise
// at -20 dBFS RMS, only the processBlock calls timed. Every contender is timed in turn, round after
// round, and the fastest round counts, so that load from elsewhere on the machine weighs on all
// of them alike.
//
// tarvik_host_compare [rounds] [blocks per round] [list] [only=TEXT]

#include "../PinkNoise.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

// JUCE's own message pump (runDispatchLoopUntil() is compiled out: modal loops are off).
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

enum class Format
{
    vst3,
    lv2
};

const char* nameOf (Format format)
{
    return format == Format::vst3 ? "VST3" : "LV2";
}

struct Plugin
{
    const char* label;
    const char* stagePrefix;
    const char* lv2Uri;
    const char* vst3Bundle;
    const char* lv2Bundle;
    const char* peerLabel;
    const char* peerUri;
    // A peer's switch that has to be on to compare like with like (matched by name), or null.
    const char* peerSwitch;
};

const std::vector<Plugin>& plugins()
{
    static const std::vector<Plugin> all {
        { "Compressor", "compressor", "https://pelkaudio.example/lv2/tarvik-compressor", TARVIK_VST3_BUNDLE_TarvikCompressor,
          TARVIK_LV2_BUNDLE_TarvikCompressor, "LSP Compressor Stereo", "http://lsp-plug.in/plugins/lv2/compressor_stereo", nullptr },
        { "Expander", "expander", "https://pelkaudio.example/lv2/tarvik-expander", TARVIK_VST3_BUNDLE_TarvikExpander,
          TARVIK_LV2_BUNDLE_TarvikExpander, "LSP Expander Stereo", "http://lsp-plug.in/plugins/lv2/expander_stereo", nullptr },
        { "De-Esser", "deEsser", "https://pelkaudio.example/lv2/tarvik-de-esser", TARVIK_VST3_BUNDLE_TarvikDeEsser,
          TARVIK_LV2_BUNDLE_TarvikDeEsser, "Calf Deesser", "http://calf.sourceforge.net/plugins/Deesser", nullptr },
        { "Limiter", "limiter", "https://pelkaudio.example/lv2/tarvik-limiter", TARVIK_VST3_BUNDLE_TarvikLimiter,
          TARVIK_LV2_BUNDLE_TarvikLimiter, "x42 dpl (true peak)", "http://gareus.org/oss/lv2/dpl#stereo", "true" },
        { "EQ", "eq", "https://pelkaudio.example/lv2/tarvik-eq", TARVIK_VST3_BUNDLE_TarvikEQ,
          TARVIK_LV2_BUNDLE_TarvikEQ, "x42 fil4", "http://gareus.org/oss/lv2/fil4#stereo", nullptr },
        { "Input", "input", "https://pelkaudio.example/lv2/tarvik-input", TARVIK_VST3_BUNDLE_TarvikInput,
          TARVIK_LV2_BUNDLE_TarvikInput, "Calf Saturator", "http://calf.sourceforge.net/plugins/Saturator", nullptr },
        { "Loudness", "loudness", "https://pelkaudio.example/lv2/tarvik-loudness", TARVIK_VST3_BUNDLE_TarvikLoudness,
          TARVIK_LV2_BUNDLE_TarvikLoudness, nullptr, nullptr, nullptr },
    };
    return all;
}

juce::AudioPluginFormat* findFormat (juce::AudioPluginFormatManager& manager, Format format)
{
    for (auto* candidate : manager.getFormats())
        if (candidate->getName() == nameOf (format))
            return candidate;

    return nullptr;
}

// A VST3 plug-in by bundle path; an LV2 one by URI, after searching the folder that holds it (JUCE's
// LV2 host ignores LV2_PATH) or, with no folder, the system's LV2 folders.
std::unique_ptr<juce::AudioPluginInstance> load (juce::AudioPluginFormatManager& manager, Format format,
                                                 const juce::String& identifier, const juce::String& lv2Folder)
{
    auto* pluginFormat = findFormat (manager, format);

    if (pluginFormat == nullptr)
        return {};

    juce::OwnedArray<juce::PluginDescription> found;

    if (format == Format::lv2)
    {
        const auto path = lv2Folder.isEmpty() ? pluginFormat->getDefaultLocationsToSearch() : juce::FileSearchPath (lv2Folder);

        if (! pluginFormat->searchPathsForPlugins (path, true).contains (identifier))
            return {};
    }

    pluginFormat->findAllTypesForFile (found, identifier);

    if (found.isEmpty())
        return {};

    juce::String error;
    auto instance = manager.createPluginInstance (*found[0], sampleRate, blockSize, error);

    if (instance == nullptr)
        std::fprintf (stderr, "%s: %s\n", identifier.toRawUTF8(), error.toRawUTF8());

    return instance;
}

juce::String hostedId (const juce::AudioProcessorParameter& parameter)
{
    if (const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter))
        return hosted->getParameterID();

    return {};
}

// JUCE's VST3 wrapper names a parameter to the host by a hash of its ID; its LV2 wrapper by the
// plug-in URI and the ID.
bool setTarvikSwitch (juce::AudioPluginInstance& instance, Format format, const Plugin& plugin, bool on)
{
    const auto id = juce::String (plugin.stagePrefix) + "On";
    const auto wanted = format == Format::vst3 ? juce::String (static_cast<juce::uint32> (id.hashCode()) & 0x7fffffffu)
                                               : "des:" + juce::String (plugin.lv2Uri) + ":" + id;

    for (auto* parameter : instance.getParameters())
    {
        if (hostedId (*parameter) == wanted)
        {
            parameter->setValueNotifyingHost (on ? 1.0f : 0.0f);
            return true;
        }
    }

    return false;
}

bool setPeerSwitch (juce::AudioPluginInstance& instance, const char* nameContains)
{
    for (auto* parameter : instance.getParameters())
    {
        if (parameter->getName (64).containsIgnoreCase (nameContains))
        {
            parameter->setValueNotifyingHost (1.0f);
            std::printf ("  (peer switch \"%s\" on)\n", parameter->getName (64).toRawUTF8());
            return true;
        }
    }

    return false;
}

// Runs the message thread for a while, as a host's own does between audio callbacks: JUCE's LV2
// host hands each plug-in's output events to a queue that a 60 Hz timer there empties, and a
// queue never emptied grows, and costs, without end.
void runMessageThread (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

struct Contender
{
    juce::String label;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    double best = std::numeric_limits<double>::max();
    int position = 0;
};

// One round: blocks of the source through the plug-in, only processBlock timed; ns per frame.
double timeRound (Contender& contender, const juce::AudioBuffer<float>& source, int blocks)
{
    auto& instance = *contender.instance;
    const auto channels = juce::jmax (2, instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    std::chrono::nanoseconds total { 0 };

    for (int block = 0; block < blocks; ++block)
    {
        buffer.clear();

        for (int channel = 0; channel < 2; ++channel)
            buffer.copyFrom (channel, 0, source, channel, contender.position, blockSize);

        contender.position = (contender.position + blockSize) % (source.getNumSamples() - blockSize);
        midi.clear();

        const auto start = std::chrono::steady_clock::now();
        instance.processBlock (buffer, midi);
        total += std::chrono::steady_clock::now() - start;
    }

    return (double) total.count() / ((double) blocks * blockSize);
}

bool prepare (Contender& contender)
{
    if (contender.instance == nullptr)
        return false;

    contender.instance->enableAllBuses();
    contender.instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
    contender.instance->prepareToPlay (sampleRate, blockSize);
    return true;
}
} // namespace

int main (int argc, char* argv[])
{
    const auto rounds = argc > 1 ? juce::jmax (1, std::atoi (argv[1])) : 60;
    const auto blocks = argc > 2 ? juce::jmax (1, std::atoi (argv[2])) : 100;
    // Further arguments: "list" prints the peers' parameters as loaded; "only=TEXT" keeps only the
    // contenders whose label contains TEXT (to profile one of them).
    auto listParameters = false;
    juce::String only;

    for (int i = 3; i < argc; ++i)
    {
        const juce::String argument (argv[i]);

        if (argument == "list")
            listParameters = true;
        else if (argument.startsWith ("only="))
            only = argument.fromFirstOccurrenceOf ("=", false, false);
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    juce::AudioPluginFormatManager manager;
    manager.addDefaultFormats();

    const auto source = benchPinkNoise (96000);
    std::vector<Contender> contenders;

    // Switches are set after prepareToPlay: JUCE's LV2 host starts the plug-in afresh there, and a
    // control value set before it never reaches the plug-in.
    const auto add = [&] (const juce::String& label, std::unique_ptr<juce::AudioPluginInstance> instance,
                          const std::function<void (juce::AudioPluginInstance&)>& setUp)
    {
        if (only.isNotEmpty() && ! label.containsIgnoreCase (only))
            return;

        Contender contender;
        contender.label = label;
        contender.instance = std::move (instance);

        if (! prepare (contender))
        {
            std::printf ("could not load %s\n", label.toRawUTF8());
            return;
        }

        if (setUp != nullptr)
            setUp (*contender.instance);

        contenders.push_back (std::move (contender));
    };

    const auto folderOf = [] (const char* bundle) { return juce::File (bundle).getParentDirectory().getFullPathName(); };

    for (const auto format : { Format::vst3, Format::lv2 })
    {
        const auto nothing = format == Format::vst3 ? juce::String (TARVIK_VST3_BUNDLE_Nothing) : juce::String (TARVIK_LV2_URI_Nothing);
        add (juce::String ("do-nothing plug-in ") + nameOf (format), load (manager, format, nothing, folderOf (TARVIK_LV2_BUNDLE_Nothing)), {});
    }

    for (const auto& plugin : plugins())
    {
        for (const auto format : { Format::vst3, Format::lv2 })
        {
            for (const auto on : { true, false })
            {
                const auto identifier = format == Format::vst3 ? juce::String (plugin.vst3Bundle) : juce::String (plugin.lv2Uri);
                add (juce::String ("Tarvik ") + plugin.label + " " + nameOf (format) + (on ? " on" : " off"),
                     load (manager, format, identifier, folderOf (plugin.lv2Bundle)),
                     [&plugin, format, on] (juce::AudioPluginInstance& instance)
                     {
                         if (! setTarvikSwitch (instance, format, plugin, on))
                             std::printf ("no stage switch in %s\n", plugin.label);
                     });
            }
        }

        if (plugin.peerUri != nullptr)
        {
            add (juce::String (plugin.peerLabel) + " LV2", load (manager, Format::lv2, plugin.peerUri, {}),
                 [&plugin, listParameters] (juce::AudioPluginInstance& peer)
                 {
                     if (plugin.peerSwitch != nullptr && ! setPeerSwitch (peer, plugin.peerSwitch))
                         std::printf ("no \"%s\" switch in %s\n", plugin.peerSwitch, plugin.peerLabel);

                     if (listParameters)
                         for (auto* parameter : peer.getParameters())
                             std::printf ("  %s: %s = %s\n", plugin.peerLabel, parameter->getName (64).toRawUTF8(),
                                          parameter->getCurrentValueAsText().toRawUTF8());
                 });
        }
    }

    for (auto& contender : contenders)
        timeRound (contender, source, 50);

    for (int round = 0; round < rounds; ++round)
    {
        runMessageThread (20);

        for (auto& contender : contenders)
            contender.best = std::min (contender.best, timeRound (contender, source, blocks));
    }

    std::printf ("\nns per stereo frame, fastest of %d rounds of %d blocks (48 kHz, %d-sample blocks, pink noise -20 dBFS RMS)\n\n",
                 rounds, blocks, blockSize);

    for (const auto& contender : contenders)
        std::printf ("%-40s %8.2f\n", contender.label.toRawUTF8(), contender.best);

    return 0;
}
