#pragma once

#include "components/StagePanel.h"
#include "engine/processor/VoiceProcessor.h"
#include "support/Run.h"
#include "support/Signals.h"

#include <functional>
#include <typeinfo>

// Runs a signal through a prepared processor in 512-sample blocks while an editor would be open,
// and ticks the panel as the editors do: every third block (32 ms at 48 kHz) it takes the meter
// readings and refreshes the panel with them. afterTick sees each tick's readings.
inline void runWithTicks (VoiceProcessor& processor, StagePanel& panel, const Signal& mono,
                          const std::function<void (const VoiceProcessor::MeterReadings&)>& afterTick = {})
{
    constexpr int blockSize = 512, blocksPerTick = 3;
    const auto tickSeconds = (float) (blockSize * blocksPerTick / processor.getSampleRate());

    processor.editorOpen = true;

    run (processor, both (mono), blockSize, afterEach ([&] (int block)
    {
        if (block % blocksPerTick != blocksPerTick - 1)
            return;

        const auto readings = processor.takeMeterReadings();
        panel.refresh (readings, tickSeconds);

        if (afterTick)
            afterTick (readings);
    }));

    processor.editorOpen = false;
}

// Whether a component and every child it has carry help: the editors' help strip explains
// whatever the mouse is over.
inline juce::StringArray childrenWithoutHelp (const juce::Component& panel)
{
    juce::StringArray missing;

    for (const auto* child : panel.getChildren())
        if (child->getProperties()["pelkHelpName"].toString().isEmpty())
            missing.add (child->getName().isNotEmpty() ? child->getName() : juce::String (typeid (*child).name()));

    return missing;
}
