#include "NothingProcessor.h"
#include "PinkNoise.h"
#include "engine/processor/VoiceProcessor.h"
#include "plugin/Builds.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

// Each single-stage plug-in through processBlock as a host runs it (48 kHz, 512-sample blocks,
// no editor open, stereo pink noise at -20 dBFS RMS), with its stage on and off, beside an
// AudioProcessor that does nothing: the floor any plug-in pays for being called.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

const juce::AudioBuffer<float>& source()
{
    static const auto noise = benchPinkNoise (96000);
    return noise;
}

void runProcessor (benchmark::State& state, juce::AudioProcessor& processor)
{
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    const auto& noise = source();
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    int position = 0;

    for (auto _ : state)
    {
        for (int channel = 0; channel < 2; ++channel)
            buffer.copyFrom (channel, 0, noise, channel, position, blockSize);

        position = (position + blockSize) % (noise.getNumSamples() - blockSize);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    // Shown in seconds per stereo frame ("45n" is 45 ns).
    state.counters["per_frame"] = benchmark::Counter (blockSize, benchmark::Counter::kIsIterationInvariantRate
                                                                     | benchmark::Counter::kInvert);
}

void doNothingPlugin (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    NothingProcessor processor;
    runProcessor (state, processor);
}

BENCHMARK (doNothingPlugin);

void singleStagePlugin (benchmark::State& state, const BuildConstants* build, bool stageOn)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    VoiceProcessor processor (*build);
    auto* stageSwitch = processor.apvts.getParameter (juce::String (build->stagePrefix) + "On");
    stageSwitch->setValueNotifyingHost (stageOn ? 1.0f : 0.0f);
    runProcessor (state, processor);
}

const bool registered = []
{
    for (const auto* build : Builds::plugins())
    {
        for (const auto stageOn : { true, false })
        {
            const auto name = std::string ("plugin/") + build->stagePrefix + (stageOn ? "/on" : "/off");
            benchmark::RegisterBenchmark (name.c_str(), singleStagePlugin, build, stageOn);
        }
    }

    return true;
}();
} // namespace
