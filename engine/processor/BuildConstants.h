#pragma once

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
};
