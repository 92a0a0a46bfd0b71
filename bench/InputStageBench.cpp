/*
 * Times Clarify followed by ColourStage on 512-sample stereo blocks copied in turn from a
 * synthetic two-second tone, reported as time per frame. Both stages are prepared at 48 kHz before
 * the timed loop, and the colour stage's parameters are set and settled first. Four registered
 * variants pick the colour mode and Clarify's amount, and one of them skips Clarify so its cost
 * can be read off by difference.
 */
#include "engine/input/Clarify.h"
#include "engine/input/ColourStage.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Two seconds of a voiced tone (110 Hz, every harmonic to 5 kHz, falling above 700 Hz) at
// about -12 dBFS, so Clarify's gate is open and the pitch search runs as it does on a voice.
juce::AudioBuffer<float> voice()
{
    const auto length = (int) (2.0 * sampleRate);
    juce::AudioBuffer<float> buffer (2, length);
    buffer.clear();

    // Harmonics run from k = 1 to 45, since 45 × 110 = 4950 Hz is the last one below 5 kHz.
    for (int k = 1; k * 110.0 < 5000.0; ++k)
    {
        const auto f = k * 110.0;
        // Worked example: k = 6 (660 Hz) keeps 0.03, while k = 10 (1100 Hz) gets 0.03 ×
        // (700/1100)² ≈ 0.012.
        const auto amplitude = 0.03f * (float) (f < 700.0 ? 1.0 : std::pow (700.0 / f, 2.0));

        for (int i = 0; i < length; ++i)
        {
            // The 0.7·k² phase offset spreads the harmonics' phases, so their peaks do not all
            // line up at one instant.
            const auto x = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * f * i / sampleRate + 0.7 * k * k);
            buffer.addSample (0, i, x);
            buffer.addSample (1, i, x);
        }
    }

    return buffer;
}

// The input stage without the chain around it: Clarify, then Colour, on 512-sample stereo blocks.
void inputStage (benchmark::State& state, int colourChoice, float drive, float clarifyAmount, bool runClarify)
{
    // Flushing denormals for this thread keeps very small values from skewing the timing.
    const juce::ScopedNoDenormals noDenormals;
    const auto source = voice();
    juce::AudioBuffer<float> block (2, blockSize);

    Voice::Clarify clarify;
    clarify.prepare (sampleRate);
    clarify.setAmount (clarifyAmount);

    Voice::ColourStage colour;
    colour.prepare (sampleRate, blockSize);
    colour.setParameters (colourChoice, drive);
    colour.settle();

    int position = 0;

    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, source, c, position, blockSize);

        // The next block must fit whole. At 95232 the check sees 95232 + 1024 > 96000 and wraps to
        // 0, so the last block read ends at 95744.
        position = position + 2 * blockSize > source.getNumSamples() ? 0 : position + blockSize;

        if (runClarify)
            clarify.process (block, 2, blockSize);

        // Setting parameters inside the loop counts their per-block cost as part of the stage's
        // time.
        colour.setParameters (colourChoice, drive);
        colour.process (block, 2, blockSize);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    const auto frames = (double) state.iterations() * blockSize;
    state.SetItemsProcessed ((int64_t) frames);
    // kIsRate with kInvert turns the frame count into seconds per frame.
    state.counters["per_frame"] = benchmark::Counter (frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void tubeDrive50Clarify50 (benchmark::State& state) { inputStage (state, Voice::ColourStage::tube, 50.0f, 50.0f, true); }
void solidDrive50Clarify50 (benchmark::State& state) { inputStage (state, Voice::ColourStage::solidState, 50.0f, 50.0f, true); }
void cleanClarify50 (benchmark::State& state) { inputStage (state, Voice::ColourStage::clean, 50.0f, 50.0f, true); }
// Clarify is not run here, so this is the colour stage's cost alone.
void tubeDrive50Alone (benchmark::State& state) { inputStage (state, Voice::ColourStage::tube, 50.0f, 0.0f, false); }

BENCHMARK (tubeDrive50Clarify50);
BENCHMARK (solidDrive50Clarify50);
BENCHMARK (cleanClarify50);
BENCHMARK (tubeDrive50Alone);
} // namespace
