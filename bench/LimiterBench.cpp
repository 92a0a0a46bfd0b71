/*
 * Runs a Voice::Limiter over two channels of fixed-seed swelling noise, a different seed per
 * channel. Each iteration passes all 4800 frames, nine full blocks and a shorter last one.
 * setParameters comes before prepare, and the returned reductions are summed so that none of the
 * calls can be dropped.
 */
#include "engine/Limiter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

// The limiter through processBlock, as the chain runs it, in time per stereo frame at 48 kHz: noise under a
// slow swell from well below to above the threshold, in blocks of 512 pairs.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int frames = 4800;
constexpr int blockSize = 512;

std::vector<float> swellingNoise (std::uint32_t seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> samples (frames);

    for (int i = 0; i < frames; ++i)
    {
        // Raised-cosine envelope: −50 dB at i = 0, 0 dB at i = 2400 where cos(π) = −1, and back
        // near −50 dB at the end.
        const auto envelopeDb = -50.0 + 50.0 * 0.5 * (1.0 - std::cos (2.0 * 3.141592653589793 * i / frames));
        samples[(size_t) i] = noise (random) * (float) std::pow (10.0, envelopeDb / 20.0);
    }

    return samples;
}

void limiterBlock (benchmark::State& state)
{
    Voice::Limiter limiter;
    limiter.setParameters (-12.0f, 1.0f, 0.790005f, 90.0f);
    limiter.prepare (sampleRate);
    const auto left = swellingNoise (1);
    const auto right = swellingNoise (2);
    std::vector<float> l (blockSize), r (blockSize);
    auto reduction = 0.0f;

    for (auto _ : state)
    {
        for (int start = 0; start < frames; start += blockSize)
        {
            // The last block is 4800 − 4608 = 192 frames.
            const auto n = std::min (blockSize, frames - start);
            std::copy_n (left.begin() + start, n, l.begin());
            std::copy_n (right.begin() + start, n, r.begin());
            reduction += limiter.processBlock (l.data(), r.data(), n);
            benchmark::DoNotOptimize (l.data());
            benchmark::DoNotOptimize (r.data());
        }
    }

    benchmark::DoNotOptimize (reduction);
    state.SetItemsProcessed (state.iterations() * frames);
    // kIsRate with kInvert gives seconds per frame over all iterations.
    state.counters["ns/frame"] = benchmark::Counter ((double) state.iterations() * frames,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (limiterBlock);
} // namespace
