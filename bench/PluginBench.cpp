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

// Two seconds of stereo pink noise at -20 dBFS RMS (Kellet's economy filter).
juce::AudioBuffer<float> pinkNoise()
{
    constexpr int length = 96000;
    juce::AudioBuffer<float> noise (2, length);
    juce::Random random (17);

    for (int channel = 0; channel < 2; ++channel)
    {
        auto* samples = noise.getWritePointer (channel);
        double b0 = 0.0, b1 = 0.0, b2 = 0.0;

        for (int i = 0; i < length; ++i)
        {
            const auto white = random.nextDouble() * 2.0 - 1.0;
            b0 = 0.99765 * b0 + white * 0.0990460;
            b1 = 0.96300 * b1 + white * 0.2965164;
            b2 = 0.57000 * b2 + white * 1.0526913;
            samples[i] = (float) (b0 + b1 + b2 + white * 0.1848);
        }

        const auto rms = noise.getRMSLevel (channel, 0, length);
        noise.applyGain (channel, 0, length, 0.1f / rms);
    }

    return noise;
}

const juce::AudioBuffer<float>& source()
{
    static const auto noise = pinkNoise();
    return noise;
}

class DoNothingProcessor : public juce::AudioProcessor
{
public:
    DoNothingProcessor()
        : juce::AudioProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                                 .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
    }

    const juce::String getName() const override { return "Nothing"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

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
    DoNothingProcessor processor;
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
