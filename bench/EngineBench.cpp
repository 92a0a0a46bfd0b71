#include "engine/AudioFifo.h"
#include "engine/VoiceProcessor.h"
#include "plugin/Builds.h"

#include <benchmark/benchmark.h>

namespace
{
void fillWithNoise (juce::AudioBuffer<float>& buffer)
{
    juce::Random random (1);

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);
}

void processBlockStereo (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    juce::ScopedJuceInitialiser_GUI juce;
    VoiceProcessor processor (Builds::application);
    processor.prepareToPlay (48000.0, blockSize);
    processor.editorOpen = true;
    processor.stageViewOpen = true;

    juce::AudioBuffer<float> buffer (2, blockSize);
    fillWithNoise (buffer);
    juce::MidiBuffer midi;
    pelk::AudioFifo* rings[] { &processor.eqFifo, &processor.deEsserFifo, &processor.inputFifo, &processor.outputFifo };
    std::vector<float> drain (pelk::AudioFifo::maxPull);

    for (auto _ : state)
    {
        processor.processBlock (buffer, midi);

        for (auto* ring : rings)
            while (ring->pull (drain.data(), pelk::AudioFifo::maxPull) > 0) {}
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (processBlockStereo)->Arg (64)->Arg (512);

void fifoPushStereo (benchmark::State& state)
{
    pelk::AudioFifo fifo (32768);
    juce::AudioBuffer<float> buffer (2, 512);
    fillWithNoise (buffer);
    std::vector<float> drain (pelk::AudioFifo::maxPull);

    for (auto _ : state)
    {
        fifo.push (buffer);
        fifo.pull (drain.data(), 512);
    }

    state.SetItemsProcessed (state.iterations() * 512);
}
BENCHMARK (fifoPushStereo);

void parameterLookup (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    VoiceProcessor processor (Builds::eq);

    for (auto _ : state)
    {
        benchmark::DoNotOptimize (processor.parameterValue ("eqMidGain"));
        benchmark::DoNotOptimize (processor.parameterValue ("loudnessTarget"));
    }
}
BENCHMARK (parameterLookup);
} // namespace

BENCHMARK_MAIN();
