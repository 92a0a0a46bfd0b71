/*
 * Drives the expander, compressor and limiter through two shared templates, both over the same
 * pair of seeded 4800-frame swells. runStage calls process once per stereo frame, while
 * runStageInBlocks calls processBlock on 512-frame pieces. Each benchmark prepares and configures
 * its stage before handing it to a template. The two ratio-change benchmarks time setParameters
 * alone.
 */
#include "engine/dynamics/Compressor.h"
#include "engine/dynamics/Expander.h"
#include "engine/dynamics/Limiter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

// Each dynamics stage alone, in time per stereo frame at 48 kHz, on a voice-like signal: noise under a
// slow swell that carries it from well below to above the stages' thresholds.
namespace
{
constexpr double sampleRate = 48000.0;
// 4800 frames are 100 ms at 48 kHz, one full swell.
constexpr int frames = 4800;

std::vector<float> swellingNoise (std::uint32_t seed)
{
    // Seeds 1 and 2 give the two channels different noise that repeats from run to run.
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> samples (frames);

    for (int i = 0; i < frames; ++i)
    {
        // A raised cosine in dB: −50 dB at i = 0, 0 dB at i = 2400 (where cos π = −1 gives −50 +
        // 50), then back towards −50 dB. A swell therefore starts and ends near 0.0032 of full
        // scale.
        const auto envelopeDb = -50.0 + 50.0 * 0.5 * (1.0 - std::cos (2.0 * 3.141592653589793 * i / frames));
        samples[(size_t) i] = noise (random) * (float) std::pow (10.0, envelopeDb / 20.0);
    }

    return samples;
}

template <typename Stage>
void runStage (benchmark::State& state, Stage& stage)
{
    const auto left = swellingNoise (1);
    const auto right = swellingNoise (2);
    auto reduction = 0.0f;

    for (auto _ : state)
    {
        for (int i = 0; i < frames; ++i)
        {
            auto l = left[(size_t) i];
            auto r = right[(size_t) i];
            // Summing the returned reductions, and passing the sum to DoNotOptimize after the
            // loop, keeps the calls from being optimised away.
            reduction += stage.process (l, r);
            benchmark::DoNotOptimize (l);
            benchmark::DoNotOptimize (r);
        }
    }

    benchmark::DoNotOptimize (reduction);
    // Items are frames, iterations × 4800. The ns/frame counter divides the same count by the
    // elapsed time (kIsRate) and inverts it, giving seconds per frame.
    state.SetItemsProcessed (state.iterations() * frames);
    state.counters["ns/frame"] = benchmark::Counter ((double) state.iterations() * frames,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The same through processBlock in pieces of 512, as the chain runs the stages.
template <typename Stage>
void runStageInBlocks (benchmark::State& state, Stage& stage)
{
    constexpr int piece = 512;
    const auto sourceLeft = swellingNoise (1);
    const auto sourceRight = swellingNoise (2);
    std::vector<float> left (piece), right (piece);
    auto reduction = 0.0f;

    for (auto _ : state)
    {
        for (int start = 0; start < frames; start += piece)
        {
            // 4800 is nine pieces of 512 and a last one of 192, so n is 512 nine times and then
            // 192.
            const auto n = std::min (piece, frames - start);
            // The pieces are copied fresh from the source before each call, so nothing
            // processBlock leaves in the buffers feeds into the next pass.
            std::copy_n (sourceLeft.begin() + start, n, left.begin());
            std::copy_n (sourceRight.begin() + start, n, right.begin());
            reduction += stage.processBlock (left.data(), right.data(), n);
            benchmark::DoNotOptimize (left.data());
            benchmark::DoNotOptimize (right.data());
        }
    }

    benchmark::DoNotOptimize (reduction);
    state.SetItemsProcessed (state.iterations() * frames);
    state.counters["ns/frame"] = benchmark::Counter ((double) state.iterations() * frames,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The frame and block variants of a stage use identical setup, so their times compare directly.
void expanderFrame (benchmark::State& state)
{
    Voice::Expander expander;
    expander.prepare (sampleRate);
    expander.setParameters (-40.0f, (float) (1.0 + Voice::Expander::hardwareSlope()), 16.293333f, 141.47f, 60.0f);
    expander.reset();
    runStage (state, expander);
}
BENCHMARK (expanderFrame);

void expanderBlock (benchmark::State& state)
{
    Voice::Expander expander;
    expander.prepare (sampleRate);
    expander.setParameters (-40.0f, (float) (1.0 + Voice::Expander::hardwareSlope()), 16.293333f, 141.47f, 60.0f);
    expander.reset();
    runStageInBlocks (state, expander);
}
BENCHMARK (expanderBlock);

void compressorFrame (benchmark::State& state)
{
    Voice::Compressor compressor;
    compressor.prepare (sampleRate);
    compressor.setParameters (-20.0f, 2.5f, 16.293333f, 100.0f, 6.0f);
    compressor.reset();
    runStage (state, compressor);
}
BENCHMARK (compressorFrame);

void compressorBlock (benchmark::State& state)
{
    Voice::Compressor compressor;
    compressor.prepare (sampleRate);
    compressor.setParameters (-20.0f, 2.5f, 16.293333f, 100.0f, 6.0f);
    compressor.reset();
    runStageInBlocks (state, compressor);
}
BENCHMARK (compressorBlock);

void limiterFrame (benchmark::State& state)
{
    Voice::Limiter limiter;
    // Unlike the expander and compressor, the limiter is given its parameters before prepare and
    // gets no reset call.
    limiter.setParameters (-12.0f, 1.0f, 0.790005f, 90.0f);
    limiter.prepare (sampleRate);
    runStage (state, limiter);
}
BENCHMARK (limiterFrame);

void limiterBlock (benchmark::State& state)
{
    Voice::Limiter limiter;
    limiter.setParameters (-12.0f, 1.0f, 0.790005f, 90.0f);
    limiter.prepare (sampleRate);
    runStageInBlocks (state, limiter);
}
BENCHMARK (limiterBlock);

// What a change of ratio costs on the audio thread: the knee search of the calibration.
void compressorRatioChange (benchmark::State& state)
{
    Voice::Compressor compressor;
    compressor.prepare (sampleRate);
    auto ratio = 2.0f;

    for (auto _ : state)
    {
        // Alternating between 2.0 and 2.1 gives every call a ratio different from the one before,
        // so each iteration times a change.
        ratio = ratio == 2.0f ? 2.1f : 2.0f;
        compressor.setParameters (-20.0f, ratio, 16.293333f, 100.0f, 6.0f);
    }
}
BENCHMARK (compressorRatioChange)->Unit (benchmark::kMicrosecond);

void expanderRatioChange (benchmark::State& state)
{
    Voice::Expander expander;
    expander.prepare (sampleRate);
    auto ratio = 2.0f;

    for (auto _ : state)
    {
        // The same alternation on the expander, with a step from 2.0 to 2.01.
        ratio = ratio == 2.0f ? 2.01f : 2.0f;
        expander.setParameters (-40.0f, ratio, 16.293333f, 141.47f, 60.0f);
    }
}
BENCHMARK (expanderRatioChange)->Unit (benchmark::kMicrosecond);
} // namespace
