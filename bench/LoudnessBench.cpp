#include "engine/loudness/InterSamplePeak.h"
#include "engine/processor/VoiceProcessor.h"
#include "plugin/Builds.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int frames = 512;

std::vector<float> noiseSamples (int count, int seed)
{
    juce::Random random (seed);
    std::vector<float> samples ((size_t) count);

    for (auto& sample : samples)
        sample = random.nextFloat() * 2.0f - 1.0f;

    return samples;
}

// Seconds per stereo frame, shown in ns.
void countFrames (benchmark::State& state, int framesPerIteration)
{
    state.counters["per_frame"] = benchmark::Counter ((double) state.iterations() * framesPerIteration,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The stage's four detections per stereo frame: the ceiling's left and right, the meter's left and right.
void interSamplePeakFourPerFrame (benchmark::State& state)
{
    Voice::InterSamplePeak detectors[4];
    const auto left = noiseSamples (frames, 1);
    const auto right = noiseSamples (frames, 2);

    for (auto _ : state)
    {
        auto peak = 0.0f;

        for (int i = 0; i < frames; ++i)
        {
            const auto l = left[(size_t) i];
            const auto r = right[(size_t) i];
            peak = std::max (peak, detectors[0].process (l, true));
            peak = std::max (peak, detectors[1].process (r, true));
            peak = std::max (peak, detectors[2].process (l * 0.5f, true));
            peak = std::max (peak, detectors[3].process (r * 0.5f, true));
        }

        benchmark::DoNotOptimize (peak);
    }

    countFrames (state, frames);
}
BENCHMARK (interSamplePeakFourPerFrame);

// The same four detections as the stage makes them, channels in pairs, with a floor no estimate
// can be skipped for: the cost where every estimate matters.
void interSamplePeakTwoPairsPerFrame (benchmark::State& state)
{
    Voice::InterSamplePeak detectors[4];
    const auto left = noiseSamples (frames, 1);
    const auto right = noiseSamples (frames, 2);

    for (auto _ : state)
    {
        auto peak = 0.0f;

        for (int i = 0; i < frames; ++i)
        {
            const auto l = left[(size_t) i];
            const auto r = right[(size_t) i];
            peak = std::max (peak, Voice::InterSamplePeak::processAbove (detectors[0], detectors[1], l, r, 0.0f));
            peak = std::max (peak, Voice::InterSamplePeak::processAbove (detectors[2], detectors[3], l * 0.5f, r * 0.5f, 0.0f));
        }

        benchmark::DoNotOptimize (peak);
    }

    countFrames (state, frames);
}
BENCHMARK (interSamplePeakTwoPairsPerFrame);

void processLoudnessBuild (benchmark::State& state, bool stageOn)
{
    juce::ScopedJuceInitialiser_GUI juce;
    VoiceProcessor processor (Builds::loudness);
    processor.apvts.getParameter ("loudnessOn")->setValueNotifyingHost (stageOn ? 1.0f : 0.0f);
    processor.prepareToPlay (48000.0, frames);
    processor.checkRunning = true;

    juce::AudioBuffer<float> buffer (2, frames);
    const auto left = noiseSamples (frames, 3);
    const auto right = noiseSamples (frames, 4);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        // Loud enough that the ceiling works on every block.
        buffer.copyFrom (0, 0, left.data(), frames, 2.0f);
        buffer.copyFrom (1, 0, right.data(), frames, 2.0f);
        processor.processBlock (buffer, midi);
    }

    countFrames (state, frames);
}

// The loudness plug-in with its stage on (ceiling, meter, check, ride) and off (the look-ahead
// delay only): the difference is the stage's cost.
void loudnessStageOn (benchmark::State& state) { processLoudnessBuild (state, true); }
void loudnessStageOff (benchmark::State& state) { processLoudnessBuild (state, false); }
BENCHMARK (loudnessStageOn);
BENCHMARK (loudnessStageOff);
} // namespace
