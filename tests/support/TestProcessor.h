#pragma once

#include "engine/processor/VoiceProcessor.h"
#include "plugin/Builds.h"

#include <initializer_list>
#include <memory>

// A processor of one build, prepared as a host would prepare it.
inline std::unique_ptr<VoiceProcessor> makeProcessor (const BuildConstants& build = Builds::application,
                                                      double sampleRate = 48000.0,
                                                      int blockSize = 512)
{
    auto processor = std::make_unique<VoiceProcessor> (build);
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}

// Switches the five reorderable stages off and prepares again, so that every ramp starts settled and
// the chain passes the signal through them untouched.
inline void switchOffReorderableStages (VoiceProcessor& processor, double sampleRate, int blockSize)
{
    for (const auto* id : { "deEsserOn", "expanderOn", "compressorOn", "eqOn", "limiterOn" })
        if (auto* parameter = processor.apvts.getParameter (id))
            parameter->setValueNotifyingHost (0.0f);

    processor.prepareToPlay (sampleRate, blockSize);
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
