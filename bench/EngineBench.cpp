/*
 * Times two engine paths: pushing a 512-frame stereo noise block into an AudioFifo and pulling 512
 * samples back on every iteration, and looking up two parameters by ID on a VoiceProcessor made
 * from the EQ build.
 */
#include "engine/processor/AudioFifo.h"
#include "engine/processor/VoiceProcessor.h"
#include "plugin/Builds.h"

#include <benchmark/benchmark.h>

namespace
{
void fillWithNoise (juce::AudioBuffer<float>& buffer)
{
    // Seed 1 gives every run the same noise.
    juce::Random random (1);

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);
}

void fifoPushStereo (benchmark::State& state)
{
    pelk::AudioFifo fifo (32768);
    juce::AudioBuffer<float> buffer (2, 512);
    fillWithNoise (buffer);
    std::vector<float> drain (pelk::AudioFifo::maxPull);

    for (auto _ : state)
    {
        fifo.push (buffer);
        // Pulling as much as each push adds keeps the fifo's fill level the same from one
        // iteration to the next.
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
        // DoNotOptimize keeps each lookup from being dropped as unused.
        benchmark::DoNotOptimize (processor.parameterValue ("eqMidGain"));
        benchmark::DoNotOptimize (processor.parameterValue ("loudnessTarget"));
    }
}
BENCHMARK (parameterLookup);
} // namespace
