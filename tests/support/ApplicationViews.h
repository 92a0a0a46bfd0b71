#pragma once

#include "editor/VoiceEditor.h"
#include "engine/processor/VoiceProcessor.h"

#include <initializer_list>
#include <memory>
#include <utility>

// The application's editor in one of its views at a zoom of 1, whatever the screen, on a clock of
// its own: each tick comes that many seconds after the one before, however long the last one took.
class ApplicationEditor
{
public:
    explicit ApplicationEditor (VoiceProcessor& processor, VoiceContent::View view = VoiceContent::View::full)
        : editor (processor.createEditor()), content (dynamic_cast<VoiceEditor&> (*editor).getContent())
    {
        content.setView (view);
        const auto full = view == VoiceContent::View::full;
        editor->setSize (full ? VoiceContent::fullWidth : VoiceContent::slimWidth,
                         full ? VoiceContent::fullHeight : VoiceContent::slimHeight);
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
