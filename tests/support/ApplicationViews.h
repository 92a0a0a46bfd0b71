#pragma once

#include "editor/VoiceEditor.h"
#include "engine/processor/VoiceProcessor.h"

#include <initializer_list>
#include <memory>
#include <utility>

// The application's editor in its full view at a zoom of 1, whatever the screen, on a clock of its
// own: each tick comes that many seconds after the one before, however long the last one took.
class FullViewEditor
{
public:
    explicit FullViewEditor (VoiceProcessor& processor)
        : editor (processor.createEditor()), content (dynamic_cast<VoiceEditor&> (*editor).getContent())
    {
        editor->setSize (VoiceContent::fullWidth, VoiceContent::fullHeight);
        content.clock = [this] { return now; };
    }

    void tick (double seconds)
    {
        now += 1000.0 * seconds;
        content.tick();
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    VoiceContent& content;

private:
    double now = 1000.0;
};

// Sets every tone stage shaping, so that each part of the stage view moves: Clarify cutting, the
// EQ's mid boost and high-pass, the de-esser and the compressor working.
inline void shapeEveryToneStage (VoiceProcessor& processor)
{
    for (const auto& [id, value] : std::initializer_list<std::pair<const char*, float>> {
             { "inputClarify", 70.0f }, { "eqMidGain", 4.0f }, { "eqHighPass", 1.0f },
             { "compressorThreshold", -30.0f }, { "deEsserThreshold", -40.0f } })
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
}
