/*
 * Times the de-esser and the equaliser alone on stereo noise at 48 kHz, either frame by frame or
 * through processBlock. Each case runs with settled settings or with settings switched on every
 * iteration. Each benchmark prepares its own stage and feeds it the same 480 seeded frames per
 * channel on every iteration. The time per stereo frame is reported through countFrames.
 */
#include "engine/tone/DeEsser.h"
#include "engine/tone/Equaliser.h"

#include <juce_core/juce_core.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr double rate = 48000.0;
// 480 frames are 10 ms at 48 kHz. Each iteration processes them once.
constexpr int framesPerIteration = 480;

// Seeded noise between −0.5 and 0.5. Different seeds for left and right keep the two channels from
// being identical.
std::vector<float> noise (int seed)
{
    juce::Random random (seed);
    std::vector<float> samples (framesPerIteration);

    for (auto& s : samples)
        s = 0.5f * (random.nextFloat() * 2.0f - 1.0f);

    return samples;
}

// Reports the time per stereo frame next to the time per iteration.
void countFrames (benchmark::State& state)
{
    // With kIsIterationInvariantRate the counter becomes 480 × iterations divided by the elapsed
    // time, in frames per second. kInvert turns that into seconds per frame.
    state.counters["perFrame"] = benchmark::Counter ((double) framesPerIteration,
                                                     benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Arg 0: settled split (reducing all the time); arg 1: the split glides on every frame.
void deEsserStereo (benchmark::State& state)
{
    const auto gliding = state.range (0) != 0;
    const auto left = noise (1), right = noise (2);
    Voice::DeEsser deEsser;
    deEsser.prepare (rate);
    deEsser.setParameters (5000.0f, -40.0f);
    auto toggle = false;

    for (auto _ : state)
    {
        // The toggle alternates the split between 2800 and 6000 Hz, one change per 480-frame
        // iteration, with the threshold held at −40.
        if (gliding)
            deEsser.setParameters ((toggle = ! toggle) ? 2800.0f : 6000.0f, -40.0f);

        for (int i = 0; i < framesPerIteration; ++i)
        {
            // bl and br start at zero for every frame and are passed by reference next to the left
            // and right samples.
            auto l = left[(size_t) i], r = right[(size_t) i], bl = 0.0f, br = 0.0f;
            // DoNotOptimize on the result and on both samples stops the compiler from discarding
            // work whose outputs are otherwise unused.
            benchmark::DoNotOptimize (deEsser.process (l, r, bl, br));
            benchmark::DoNotOptimize (l);
            benchmark::DoNotOptimize (r);
        }
    }

    countFrames (state);
}
BENCHMARK (deEsserStereo)->ArgName ("gliding")->Arg (0)->Arg (1);

// The usual case: the top end stays under the threshold.
void deEsserStereoBelowThreshold (benchmark::State& state)
{
    const auto left = noise (1), right = noise (2);
    Voice::DeEsser deEsser;
    deEsser.prepare (rate);
    // Same noise and split as deEsserStereo. Only the threshold changes, from −40 to 0.
    deEsser.setParameters (5000.0f, 0.0f);

    for (auto _ : state)
    {
        for (int i = 0; i < framesPerIteration; ++i)
        {
            auto l = left[(size_t) i], r = right[(size_t) i], bl = 0.0f, br = 0.0f;
            benchmark::DoNotOptimize (deEsser.process (l, r, bl, br));
            benchmark::DoNotOptimize (l);
            benchmark::DoNotOptimize (r);
        }
    }

    countFrames (state);
}
BENCHMARK (deEsserStereoBelowThreshold);

// As the chain runs it: a piece at a time. Arg 0: settled and reducing; arg 1: the split glides.
void deEsserStereoBlock (benchmark::State& state)
{
    const auto gliding = state.range (0) != 0;
    const auto left = noise (1), right = noise (2);
    std::vector<float> l (framesPerIteration), r (framesPerIteration), bl (framesPerIteration), br (framesPerIteration);
    Voice::DeEsser deEsser;
    deEsser.prepare (rate);
    deEsser.setParameters (5000.0f, -40.0f);
    auto toggle = false;

    for (auto _ : state)
    {
        if (gliding)
            deEsser.setParameters ((toggle = ! toggle) ? 2800.0f : 6000.0f, -40.0f);

        // processBlock gets non-const pointers, so the buffers are refilled from the source each
        // iteration and every pass starts from the same input.
        l = left;
        r = right;
        benchmark::DoNotOptimize (deEsser.processBlock (l.data(), r.data(), bl.data(), br.data(), framesPerIteration));
        // ClobberMemory makes the buffers' contents count as used, so writes into them are not
        // optimised away.
        benchmark::ClobberMemory();
    }

    countFrames (state);
}
BENCHMARK (deEsserStereoBlock)->ArgName ("gliding")->Arg (0)->Arg (1);

// Arg 0: settled bands with the high-pass on; arg 1: every band and the high-pass glide on every frame;
// arg 2: only the frequencies glide (one knob turned at a time is the usual case).
void equaliserStereo (benchmark::State& state)
{
    const auto gliding = state.range (0) != 0;
    const auto left = noise (3), right = noise (4);

    Voice::Equaliser::Settings settings[2];
    settings[0].bands[0] = { 120.0f, 1.0f, 4.0f };
    settings[0].bands[1] = { 2500.0f, 2.0f, -3.0f };
    settings[0].bands[2] = { 9000.0f, 1.5f, 5.0f };
    settings[0].highPass = true;
    settings[1] = settings[0];
    // The second settings differ from the first in every band's three values and in the high-pass
    // frequency of 200 Hz. The copy above keeps highPass on.
    settings[1].bands[0] = { 300.0f, 0.5f, -6.0f };
    settings[1].bands[1] = { 1000.0f, 3.0f, 8.0f };
    settings[1].bands[2] = { 5000.0f, 0.7f, -2.0f };
    settings[1].highPassFrequency = 200.0f;

    // Arg 2 copies the bandwidths and gains back, leaving the bands' frequencies and the high-pass
    // frequency as the only differences. gliding is still true, since the arg is non-zero.
    if (state.range (0) == 2)
    {
        for (int b = 0; b < 3; ++b)
        {
            settings[1].bands[b].bandwidth = settings[0].bands[b].bandwidth;
            settings[1].bands[b].gainDb = settings[0].bands[b].gainDb;
        }
    }

    Voice::Equaliser eq;
    eq.prepare (rate);
    eq.setParameters (settings[0]);
    auto toggle = false;

    for (auto _ : state)
    {
        // settings[1] and settings[0] in turn, one change per iteration.
        if (gliding)
            eq.setParameters (settings[(toggle = ! toggle) ? 1 : 0]);

        for (int i = 0; i < framesPerIteration; ++i)
        {
            auto l = left[(size_t) i], r = right[(size_t) i];
            eq.process (l, r);
            benchmark::DoNotOptimize (l);
            benchmark::DoNotOptimize (r);
        }
    }

    countFrames (state);
}
BENCHMARK (equaliserStereo)->ArgName ("gliding")->Arg (0)->Arg (1)->Arg (2);

// Settled bands and high-pass, a piece at a time as the chain runs it.
void equaliserStereoBlock (benchmark::State& state)
{
    const auto left = noise (3), right = noise (4);
    std::vector<float> l (framesPerIteration), r (framesPerIteration);
    Voice::Equaliser::Settings settings;
    settings.bands[0] = { 120.0f, 1.0f, 4.0f };
    settings.bands[1] = { 2500.0f, 2.0f, -3.0f };
    settings.bands[2] = { 9000.0f, 1.5f, 5.0f };
    settings.highPass = true;

    Voice::Equaliser eq;
    eq.prepare (rate);
    eq.setParameters (settings);

    for (auto _ : state)
    {
        // Refilled each iteration, as in deEsserStereoBlock, so every pass starts from the same
        // noise.
        l = left;
        r = right;
        eq.processBlock (l.data(), r.data(), framesPerIteration);
        benchmark::ClobberMemory();
    }

    countFrames (state);
}
BENCHMARK (equaliserStereoBlock);
} // namespace
