/*
 * Pins the output of the whole chain as one 64-bit hash for each of several builds, settings,
 * sample rates, block sizes and channel counts. hashOfOutput builds a processor from a Case,
 * applies its settings, fills a fixed-seed test signal, and runs the blocks with the optional
 * per-block hook. It then folds every output sample's bit pattern into the hash, block by block
 * and one channel at a time. The two "every stage busy" cases share one expected hash, so the
 * block route and the pair-by-pair route must give identical bits.
 */
#include "support/Run.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

// The whole chain's output, pinned bit for bit for a few builds, settings and signals. A change that
// is meant to keep the sound must keep these; one that changes the sound on purpose records new ones.
namespace
{
// A parameter id and the plain value applied to it before prepareToPlay.
struct Setting
{
    const char* id;
    float plainValue;
};

struct Case
{
    const char* name;
    const BuildConstants* build;
    double sampleRate;
    int blockSize;
    int numChannels;
    std::vector<Setting> settings;
    // Runs before the given block: parameter moves, order changes.
    std::function<void (VoiceProcessor&, int block)> beforeBlock;
    // Sends the processor down the pair-by-pair route instead of the block route.
    bool pairByPairOnly;
    std::uint64_t expectedHash;
};

// Something like a voice (noise shaped into syllables) over a low hum and a bright tone, with a loud
// burst in the middle, so every stage has work to do.
float programme (int channel, int n, double sampleRate, juce::Random& random)
{
    // Time in seconds. The syllable envelope is a raised cosine from 0 to 1 at 4 Hz. At t = 1.1 s,
    // with the envelope at 1 and noise at 1, the sample is about 4 × (0.3 + 0.05 + 0.02) = 1.48,
    // past full scale.
    const auto t = (double) n / sampleRate;
    const auto syllable = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * 4.0 * t);
    const auto burst = t > 1.0 && t < 1.3 ? 4.0 : 1.0;
    const auto hum = 0.05 * std::sin (2.0 * juce::MathConstants<double>::pi * 60.0 * t);
    // Channel 0 gets 6000 Hz and channel 1 gets 6500 Hz, so the two sides differ.
    const auto tone = 0.02 * std::sin (2.0 * juce::MathConstants<double>::pi * (6000.0 + 500.0 * channel) * t);
    // Each call draws one value from the shared Random, so the samples depend on the order of the
    // calls as well as on the seed.
    return (float) (burst * (0.3 * syllable * (random.nextDouble() * 2.0 - 1.0) + hum + tone));
}

std::uint64_t hashOfOutput (const Case& c)
{
    VoiceProcessor processor (*c.build);

    // Settings go in before prepareToPlay, so each stage starts prepared at its configured values.
    for (const auto& setting : c.settings)
        setPlain (processor, setting.id, setting.plainValue);

    processor.pairByPairOnly = c.pairByPairOnly;
    processor.prepareToPlay (c.sampleRate, c.blockSize);

    // 2.5 seconds of audio, for example 120000 samples at 48 kHz.
    const auto length = (size_t) (c.sampleRate * 2.5);
    juce::Random random (11);
    Stereo input { Signal (length), Signal (length) };

    // The loop runs sample first, then channel, so the noise draws alternate between channels. A
    // mono case draws only for channel 0 and therefore gets different left samples from a stereo
    // case at the same rate.
    for (size_t n = 0; n < length; ++n)
        for (int channel = 0; channel < c.numChannels; ++channel)
            (channel == 0 ? input.left : input.right)[n] = programme (channel, (int) n, c.sampleRate, random);

    // A case without a hook runs with empty hooks.
    const auto hooks = c.beforeBlock ? beforeEach ([&] (int block) { c.beforeBlock (processor, block); }) : BlockHooks {};
    const auto output = run (processor, input, c.blockSize, hooks, c.numChannels);

    // Block by block, each channel in turn.
    std::uint64_t hash = 1469598103934665603ull;

    // The hash walks block by block, matching the run's blocks: 120000 samples in blocks of 512
    // make 234 full blocks and a last block of 192 samples.
    for (size_t start = 0; start < length; start += (size_t) c.blockSize)
    {
        for (const auto* channel : { &output.left, &output.right })
        {
            // A mono case hashes only the left channel.
            if (channel == &output.right && c.numChannels == 1)
                break;

            for (auto n = start; n < std::min (length, start + (size_t) c.blockSize); ++n)
            {
                std::uint32_t bits;
                // The float's raw bits are hashed, so 0.0 and -0.0 count as different outputs.
                std::memcpy (&bits, &(*channel)[n], sizeof (bits));
                // XOR, then multiply. The multiply wraps modulo 2^64, as unsigned arithmetic does.
                hash = (hash ^ bits) * 1099511628211ull;
            }
        }
    }

    return hash;
}

std::vector<Case> cases()
{
    // Block numbers are counted in the case's 256-sample blocks at 48 kHz. Block 40 starts at
    // sample 10240 (about 0.21 s), and the bypass from block 100 to block 130 lasts 7680 samples
    // (160 ms).
    const auto moves = [] (VoiceProcessor& processor, int block)
    {
        if (block == 40)
            setPlain (processor, "compressorOn", 0.0f);
        if (block == 60)
            processor.setOrder ({ 4, 2, 0, 3, 1 });
        if (block == 80)
            setPlain (processor, "eqMidGain", -6.0f);
        if (block == 100)
            setPlain (processor, "bypass", 1.0f);
        if (block == 130)
            setPlain (processor, "bypass", 0.0f);
    };

    // Settings that keep every stage working on the test signal; three application cases share
    // them.
    const std::vector<Setting> busy { { "inputColour", 1.0f }, { "inputDrive", 70.0f }, { "inputClarify", 60.0f },
                                      { "inputTrim", 3.0f }, { "deEsserThreshold", -45.0f }, { "expanderThreshold", -40.0f },
                                      { "compressorThreshold", -30.0f }, { "compressorRatio", 6.0f },
                                      { "eqLowGain", 4.0f }, { "eqHighGain", -3.0f }, { "eqHighPass", 1.0f },
                                      { "limiterThreshold", -12.0f }, { "limiterKnee", 0.0f }, { "outputPhaseAlign", 1.0f },
                                      { "outputLevel", -2.0f }, { "loudnessOn", 1.0f } };

    return {
        { "application at its defaults", &Builds::application, 48000.0, 512, 2, {}, {}, false, 0xd7ed96e0aa3f877full },
        { "application, every stage busy", &Builds::application, 44100.0, 333, 2, busy, {}, false, 0x8449170ecb24c5f6ull },
        { "application, every stage busy, pair by pair", &Builds::application, 44100.0, 333, 2, busy, {}, true, 0x8449170ecb24c5f6ull },
        { "application, moves while playing", &Builds::application, 48000.0, 256, 2, busy, moves, false, 0x4f8e24ae094d8bf3ull },
        { "application, mono, solid state, measured loudness", &Builds::application, 96000.0, 1024, 1,
          { { "inputColour", 2.0f }, { "inputDrive", 90.0f }, { "loudnessOn", 1.0f }, { "loudnessMode", 1.0f },
            { "loudnessCeiling", 1.0f }, { "loudnessTarget", 3.0f } }, {}, false, 0xb8accc5453ce9cf9ull },
        { "EQ plug-in", &Builds::eq, 48000.0, 480, 2, { { "eqMidGain", 8.0f }, { "eqHighPass", 1.0f } }, {}, false, 0x47b8a9fbb6d8daceull },
        { "De-Esser plug-in", &Builds::deEsser, 48000.0, 480, 2, { { "deEsserListen", 1.0f } }, {}, false, 0x6772a9c30331ee2bull },
        { "Limiter plug-in", &Builds::limiter, 48000.0, 480, 2, { { "limiterThreshold", -20.0f } }, {}, false, 0x00eaf4bfd201abfdull },
        { "Input plug-in", &Builds::input, 48000.0, 480, 2, { { "inputColour", 1.0f }, { "inputClarify", 100.0f } }, {}, false, 0xe9281aa3fbcc6e90ull },
        { "Compressor plug-in", &Builds::compressor, 48000.0, 480, 2, { { "compressorThreshold", -35.0f } }, {}, false, 0x09eac15f2b7002eeull },
        { "Expander plug-in", &Builds::expander, 48000.0, 480, 2, { { "expanderThreshold", -30.0f } }, {}, false, 0xfd5bfff02bd63c8cull },
        { "Loudness plug-in", &Builds::loudness, 48000.0, 480, 2, { { "loudnessOn", 1.0f } }, {}, false, 0x659f5be7de70a536ull },
    };
}
} // namespace

TEST (ChainOutput, IsBitForBitThePinnedOutput)
{
    for (const auto& c : cases())
    {
        SCOPED_TRACE (c.name);
        // The scoped trace names the failing case, and the message prints the new hash in hex so
        // it can be recorded.
        const auto hash = hashOfOutput (c);
        EXPECT_EQ (hash, c.expectedHash) << std::hex << "output hash 0x" << hash;
    }
}
