#pragma once

#include "engine/processor/VoiceProcessor.h"
#include "plugin/Builds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <vector>

// A processor of one build, prepared as a host would prepare it.
inline std::unique_ptr<VoiceProcessor> makeProcessor (const BuildConstants& build = Builds::application,
                                                      double sampleRate = 48000.0,
                                                      int blockSize = 512)
{
    auto processor = std::make_unique<VoiceProcessor> (build);
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}

// Prepares again at the rate and block size it was last given, so that every ramp starts settled
// at the parameters' present values.
inline void prepareAgain (VoiceProcessor& processor)
{
    processor.prepareToPlay (processor.getSampleRate(), processor.getBlockSize());
}

// Sets a parameter by its plain value, as a host would, outside any gesture.
inline void setPlain (VoiceProcessor& processor, const char* id, float plainValue)
{
    auto* parameter = processor.apvts.getParameter (id);
    ASSERT_NE (parameter, nullptr) << "no parameter " << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

// The switches of the five reorderable stages, and of every stage of the chain, in chain order.
inline const std::vector<const char*> reorderableStages { "deEsserOn", "expanderOn", "compressorOn", "eqOn", "limiterOn" };
inline const std::vector<const char*> everyStage { "inputOn", "deEsserOn", "expanderOn", "compressorOn",
                                                   "eqOn",    "limiterOn", "outputOn",   "loudnessOn" };

// Every stage but the ones named.
inline std::vector<const char*> everyStageBut (std::initializer_list<const char*> kept)
{
    std::vector<const char*> others;

    for (const auto* id : everyStage)
        if (std::none_of (kept.begin(), kept.end(), [id] (const char* k) { return juce::String (k) == id; }))
            others.push_back (id);

    return others;
}

// Sets the named switches the build exposes (a plug-in holds the others off already).
inline void setSwitches (VoiceProcessor& processor, const std::vector<const char*>& switches, bool on)
{
    for (const auto* id : switches)
        if (processor.apvts.getParameter (id) != nullptr)
            setPlain (processor, id, on ? 1.0f : 0.0f);
}

// Switches the named stages off and prepares again, so that the chain starts without them and no
// switch is still fading.
inline void switchOff (VoiceProcessor& processor, const std::vector<const char*>& switches = everyStage)
{
    setSwitches (processor, switches, false);
    prepareAgain (processor);
}

inline juce::StringArray parameterIds (const juce::AudioProcessor& processor)
{
    juce::StringArray ids;

    for (auto* parameter : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            ids.add (withId->getParameterID());

    return ids;
}

// Every build, the application first.
inline std::vector<const BuildConstants*> allBuilds()
{
    std::vector<const BuildConstants*> builds { &Builds::application };
    builds.insert (builds.end(), Builds::plugins().begin(), Builds::plugins().end());
    return builds;
}
