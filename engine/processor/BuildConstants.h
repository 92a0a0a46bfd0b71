#pragma once

#include <cstring>
#include <vector>

class VoiceProcessor;

namespace juce
{
class AudioProcessorEditor;
class String;
} // namespace juce

namespace pelk
{
struct Preset;
}

// What tells one deliverable from another. The application has an empty stage prefix: it exposes
// every parameter and holds none.
//
// The deliverables' side (plugin/) fills in the three functions, so that the engine reaches the
// single-stage rule, the stage presets and the editors without including anything above it. Where
// one is null the engine takes the application's answer.
struct BuildConstants
{
    const char* pluginName;
    const char* stagePrefix;
    const char* stageTitle;
    int contentWidth;

    // Whether the host sees this parameter; null exposes every parameter.
    bool (*exposes) (const BuildConstants&, const juce::String& parameterID) = nullptr;
    // The build's factory presets; null gives the full factory list.
    std::vector<pelk::Preset> (*factoryPresets) (const BuildConstants&) = nullptr;
    // The editor the build gives its host; null gives JUCE's generic parameter editor.
    juce::AudioProcessorEditor* (*createEditor) (VoiceProcessor&) = nullptr;

    bool isPlugin() const noexcept { return stagePrefix[0] != 0; }

    // Whether this is the single-stage build of the stage with this prefix.
    bool isStage (const char* prefix) const noexcept { return std::strcmp (stagePrefix, prefix) == 0; }

    // What an editor of this build reads from the audio thread, so that a single-stage build
    // measures only that. The application's editors read everything.
    struct Readers
    {
        bool inputLevels = true;      // input peaks
        bool inputStageLevels = true; // after-input peaks and the Clarify cut
        bool outputLevels = true;     // output peaks
        bool reduction[5] { true, true, true, true, true }; // by reorderable stage index
        bool limiterOver = true;
        bool loudness = true;         // loudness, true-peak and check readings
        bool eqCapture = true;
        bool deEsserCapture = true;
        // A single-stage build holds every other stage off for good: their settings need no updates.
        bool stages[5] { true, true, true, true, true };
    };

    Readers readers() const noexcept
    {
        Readers r;

        if (! isPlugin())
            return r;

        static constexpr const char* reorderablePrefixes[5] { "deEsser", "expander", "compressor", "eq", "limiter" };

        r.inputLevels = isStage ("input") || isStage ("loudness");
        r.inputStageLevels = isStage ("input");
        r.outputLevels = isStage ("loudness");
        r.limiterOver = isStage ("limiter");
        r.loudness = isStage ("loudness");
        r.eqCapture = isStage ("eq");
        r.deEsserCapture = isStage ("deEsser");

        for (int stage = 0; stage < 5; ++stage)
            r.reduction[stage] = r.stages[stage] = isStage (reorderablePrefixes[stage]);

        return r;
    }
};
