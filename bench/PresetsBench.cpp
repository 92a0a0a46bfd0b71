#include "engine/presets/VoicePresets.h"
#include "engine/processor/VoiceProcessor.h"
#include "plugin/Builds.h"
#include "plugin/StagePresets.h"

#include <benchmark/benchmark.h>

namespace
{
// What every processor constructor pays for its preset list.
void makeFactoryTable (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (VoicePresets::make());
}

void makeStageOnlyList (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (stageOnlyPresets (VoicePresets::make(), "eq"));
}

// A host stepping through programs: two programs that differ in most parameters, in turn.
void switchProgram (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    VoiceProcessor processor (Builds::application);
    int program = 1;

    for (auto _ : state)
    {
        processor.setCurrentProgram (program);
        program = program == 1 ? 22 : 1;
    }
}
} // namespace

BENCHMARK (makeFactoryTable);
BENCHMARK (makeStageOnlyList);
BENCHMARK (switchProgram);
