#pragma once

// What the hosting tests that follow a plug-in's values share: the plug-in's own state read out of
// the host's, what the host reads for each parameter compared with it, and an audio thread.

#include "hosting/HostSupport.h"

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

namespace HostSupport
{
// The plug-in's own state, found in what the host saves for it: JUCE's hosts wrap it in text of
// their own (VST3) or in Turtle (LV2), in both as a base-64 block of JUCE's form, "size.digits".
inline std::unique_ptr<juce::XmlElement> pluginStateIn (const juce::MemoryBlock& block, int depth = 0)
{
    // Binary headers around the text hold zero bytes, which would end a juce::String early.
    const std::string bytes (static_cast<const char*> (block.getData()), block.getSize());
    const auto start = bytes.find ("<PARAMETERS");

    if (start != std::string::npos)
    {
        const auto end = bytes.find ('\0', start);
        const auto xml = bytes.substr (start, end == std::string::npos ? std::string::npos : end - start);
        return juce::parseXML (juce::String::fromUTF8 (xml.data(), (int) xml.size()));
    }

    if (depth > 2)
        return {};

    std::string printable (bytes);

    for (auto& c : printable)
        if (static_cast<unsigned char> (c) < 0x20 || static_cast<unsigned char> (c) >= 0x80)
            c = ' ';

    const juce::String text (printable.c_str());

    const auto isDigit = [] (juce::juce_wchar c) { return c >= '0' && c <= '9'; };
    const auto isEncoded = [] (juce::juce_wchar c) { return juce::CharacterFunctions::isLetterOrDigit (c) || c == '.' || c == '+'; };

    for (int i = 0; i < text.length(); ++i)
    {
        if (! isDigit (text[i]) || (i > 0 && isEncoded (text[i - 1])))
            continue;

        auto end = i;

        while (end < text.length() && isEncoded (text[end]))
            ++end;

        const auto candidate = text.substring (i, end);

        if (candidate.length() > 64 && candidate.containsChar ('.'))
        {
            juce::MemoryBlock decoded;

            if (decoded.fromBase64Encoding (candidate))
                if (auto xml = pluginStateIn (decoded, depth + 1))
                    return xml;
        }

        i = end;
    }

    return {};
}

struct PluginState
{
    std::map<juce::String, float> plainValues;
    juce::String presetName;
};

inline std::optional<PluginState> pluginStateOf (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock block;
    instance.getStateInformation (block);
    const auto xml = pluginStateIn (block);

    if (xml == nullptr)
        return std::nullopt;

    PluginState state;
    state.presetName = xml->getStringAttribute ("presetName");

    for (const auto* child : xml->getChildWithTagNameIterator ("PARAM"))
        state.plainValues[child->getStringAttribute ("id")] = (float) child->getDoubleAttribute ("value");

    return state;
}

inline bool near (float actual, float expected)
{
    return std::abs (actual - expected) <= 1.0e-4f * std::max (1.0f, std::abs (expected));
}

// Runs blocks on a thread of its own for as long as it lives, as a host's audio thread does.
class AudioThread
{
public:
    AudioThread (juce::AudioProcessor& processorToRun, int samplesPerBlock)
        : processor (processorToRun), blockSize (samplesPerBlock), thread ([this] { run(); })
    {
    }

    ~AudioThread()
    {
        running = false;
        thread.join();
    }

    int blocksRun() const { return blocks.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (21);

        while (running.load())
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    block.setSample (channel, i, 0.1f * (random.nextFloat() - 0.5f));

            processor.processBlock (block, midi);
            ++blocks;
            // Somewhat faster than real time: a block of 256 samples lasts 5.3 ms at 48 kHz.
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    }

    juce::AudioProcessor& processor;
    const int blockSize;
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread thread;
};

// One plug-in in one format in JUCE's own host, with what the host reads compared with what the
// same build holds in process.
class HostedValuesTest : public HostedPluginTest
{
protected:
    // The plain value the host reads for a parameter. JUCE's VST3 host holds the plug-in's own
    // normalised value; JUCE's LV2 host knows only the declared plain range, and shows a number for
    // a plain parameter and, for a list, holds the position in the list.
    float hostReads (const juce::AudioProcessorParameter& hosted, const juce::RangedAudioParameter& inProcess) const
    {
        if (format() == Format::lv2 && hosted.getAllValueStrings().isEmpty())
            return hosted.getText (hosted.getValue(), 1024).getFloatValue();

        return inProcess.convertFrom0to1 (hosted.getValue());
    }

    // The parameter of the same build in process that a hosted one stands for.
    const juce::RangedAudioParameter& inProcess (VoiceProcessor& reference, const juce::AudioProcessorParameter& hosted) const
    {
        const auto id = pluginIdFor (hostedId (hosted));
        const auto* parameter = dynamic_cast<const juce::RangedAudioParameter*> (findInProcess (reference, id));

        if (parameter == nullptr)
            throw std::runtime_error (("no parameter " + id).toStdString());

        return *parameter;
    }

    // Every value the host reads equals the plug-in's own, as its state has it.
    ::testing::AssertionResult hostReadsThePluginsValues (VoiceProcessor& reference, const std::vector<juce::AudioProcessorParameter*>& hosted)
    {
        const auto state = pluginStateOf (*instance);

        if (! state.has_value())
            return ::testing::AssertionFailure() << "no plug-in state in the host's";

        for (const auto* parameter : hosted)
        {
            const auto& inPlugin = inProcess (reference, *parameter);
            const auto found = state->plainValues.find (inPlugin.getParameterID());

            if (found == state->plainValues.end())
                return ::testing::AssertionFailure() << inPlugin.getParameterID() << " is not in the plug-in's state";

            if (! near (hostReads (*parameter, inPlugin), found->second))
                return ::testing::AssertionFailure() << inPlugin.getParameterID() << ": the host reads " << hostReads (*parameter, inPlugin)
                                                     << ", the plug-in holds " << found->second;
        }

        return ::testing::AssertionSuccess();
    }
};
} // namespace HostSupport
