/*
 * Holds the build constants of the application and of the seven single-stage plug-ins. The
 * application entry has empty prefix and title, zero width, no exposure rule, no preset function
 * and the full voice editor. Every single-stage entry comes from makeSingleStage, so all seven
 * share the same exposure rule, the stage-filtered preset list and the part editor, and differ
 * only in name, prefix, title and content width. plugins() hands out pointers to these seven in a
 * fixed order.
 */
#include "plugin/Builds.h"

#include "editor/VoiceEditor.h"
#include "engine/presets/VoicePresets.h"
#include "engine/processor/VoiceProcessor.h"
#include "plugin/ParameterRouting.h"
#include "plugin/PartEditor.h"
#include "plugin/StagePresets.h"

namespace Builds
{
namespace
{
// Builds the whole factory list anew on each call and keeps only what the build's stage prefix
// selects.
std::vector<pelk::Preset> stagePresets (const BuildConstants& build)
{
    return stageOnlyPresets (VoicePresets::make(), build.stagePrefix);
}

// Each call allocates a new editor with new for the given processor; no editor is kept here.
juce::AudioProcessorEditor* voiceEditor (VoiceProcessor& processor)
{
    return new VoiceEditor (processor);
}

juce::AudioProcessorEditor* partEditor (VoiceProcessor& processor)
{
    return new PartEditor (processor);
}
// Constant, so that the builds below are set before any code runs.
constexpr BuildConstants makeSingleStage (const char* pluginName, const char* stagePrefix, const char* stageTitle, int contentWidth)
{
    return { pluginName, stagePrefix, stageTitle, contentWidth, isExposedBy, stagePresets, partEditor };
}
} // namespace

// Gives the same values as the constexpr helper, for callers outside this file.
BuildConstants singleStage (const char* pluginName, const char* stagePrefix, const char* stageTitle, int contentWidth)
{
    return makeSingleStage (pluginName, stagePrefix, stageTitle, contentWidth);
}

// The content height of every plug-in editor is 672; only the width differs.
const BuildConstants application { "Tarvik", "", "", 0, nullptr, nullptr, voiceEditor };
const BuildConstants eq = makeSingleStage ("Tarvik EQ", "eq", "3-BAND EQ", 308);
const BuildConstants deEsser = makeSingleStage ("Tarvik De-Esser", "deEsser", "DE-ESSER", 212);
const BuildConstants limiter = makeSingleStage ("Tarvik Limiter", "limiter", "LIMITER", 212);
const BuildConstants input = makeSingleStage ("Tarvik Input", "input", "INPUT", 228);
const BuildConstants compressor = makeSingleStage ("Tarvik Compressor", "compressor", "COMPRESSOR", 212);
const BuildConstants expander = makeSingleStage ("Tarvik Expander", "expander", "EXPANDER", 212);
const BuildConstants loudness = makeSingleStage ("Tarvik Loudness", "loudness", "LOUDNESS", 220);

// The array is a function-local static, built on the first call; its order is eq, de-esser,
// limiter, input, compressor, expander, loudness.
const std::array<const BuildConstants*, 7>& plugins()
{
    static const std::array<const BuildConstants*, 7> all { &eq, &deEsser, &limiter, &input, &compressor, &expander, &loudness };
    return all;
}
} // namespace Builds
