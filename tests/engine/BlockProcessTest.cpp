#include "engine/dynamics/Compressor.h"
#include "engine/tone/DeEsser.h"
#include "engine/tone/Equaliser.h"
#include "engine/dynamics/Expander.h"
#include "engine/dynamics/Limiter.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <type_traits>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int pieceSize = 512;

// Bursts of bright noise at levels from -60 to +12 dBFS with silent gaps, so every stage crosses its
// threshold both ways, glides and releases.
struct Program
{
    std::vector<float> left, right;

    Program()
    {
        juce::Random random (7);
        const int length = (int) sampleRate * 3;
        left.resize ((size_t) length);
        right.resize ((size_t) length);
        float lowLeft = 0.0f, lowRight = 0.0f;

        for (int i = 0; i < length; ++i)
        {
            const auto burst = (i / 4800) % 8;
            const auto level = burst == 3 ? 0.0f : std::pow (10.0f, (-60.0f + 12.0f * (float) burst) / 20.0f);
            const auto a = random.nextFloat() * 2.0f - 1.0f;
            const auto b = random.nextFloat() * 2.0f - 1.0f;
            lowLeft += 0.2f * (a - lowLeft);
            lowRight += 0.2f * (b - lowRight);
            left[(size_t) i] = level * (0.7f * lowLeft + 0.3f * a);
            right[(size_t) i] = level * (0.5f * lowRight + 0.5f * b);
        }
    }
};

const Program& program()
{
    static const Program p;
    return p;
}

// Runs the programme through two prepared instances of a stage, one pair at a time and in blocks, with
// the settings for each piece handed over first; the outputs and each piece's largest reduction must match
// bit for bit.
template <typename Stage>
void expectBlocksMatchPairs (const std::function<void (Stage&, int piece)>& configure,
                             const std::function<float (Stage&, float&, float&, float&, float&)>& pair,
                             const std::function<float (Stage&, float*, float*, float*, float*, int)>& block)
{
    Stage one, many;
    one.prepare (sampleRate);
    many.prepare (sampleRate);

    const auto& p = program();
    auto left = p.left, right = p.right;
    std::vector<float> bandLeft (left.size()), bandRight (left.size());
    auto blockLeft = p.left, blockRight = p.right;
    std::vector<float> blockBandLeft (left.size()), blockBandRight (left.size());
    auto reductionSeen = false;

    for (size_t start = 0, piece = 0; start < left.size(); start += pieceSize, ++piece)
    {
        const auto n = (int) std::min ((size_t) pieceSize, left.size() - start);
        configure (one, (int) piece);
        configure (many, (int) piece);

        auto largest = 0.0f;

        for (size_t i = start; i < start + (size_t) n; ++i)
            largest = std::max (largest, pair (one, left[i], right[i], bandLeft[i], bandRight[i]));

        const auto blockLargest = block (many, blockLeft.data() + start, blockRight.data() + start,
                                         blockBandLeft.data() + start, blockBandRight.data() + start, n);
        ASSERT_EQ (largest, blockLargest) << "piece " << piece;
        reductionSeen = reductionSeen || largest > 1.0f;
    }

    for (size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_EQ (left[i], blockLeft[i]) << i;
        ASSERT_EQ (right[i], blockRight[i]) << i;
        ASSERT_EQ (bandLeft[i], blockBandLeft[i]) << i;
        ASSERT_EQ (bandRight[i], blockBandRight[i]) << i;
    }

    EXPECT_TRUE ((reductionSeen || std::is_same_v<Stage, Voice::Equaliser>));
}

// Settings move half-way through, so glides and recalculations happen inside the blocks.
bool late (int piece) { return piece >= 140; }
} // namespace

TEST (BlockProcess, LimiterBlocksMatchPairs)
{
    expectBlocksMatchPairs<Voice::Limiter> (
        [] (Voice::Limiter& s, int piece) { s.setParameters (late (piece) ? -6.0f : -18.0f, late (piece) ? 1.0f : 0.0f, 0.7f, 60.0f); },
        [] (Voice::Limiter& s, float& l, float& r, float&, float&) { return s.process (l, r); },
        [] (Voice::Limiter& s, float* l, float* r, float*, float*, int n) { return s.processBlock (l, r, n); });
}

TEST (BlockProcess, CompressorBlocksMatchPairs)
{
    expectBlocksMatchPairs<Voice::Compressor> (
        [] (Voice::Compressor& s, int piece) { s.setParameters (-30.0f, late (piece) ? 8.0f : 3.0f, 5.0f, 150.0f, 4.0f); },
        [] (Voice::Compressor& s, float& l, float& r, float&, float&) { return s.process (l, r); },
        [] (Voice::Compressor& s, float* l, float* r, float*, float*, int n) { return s.processBlock (l, r, n); });
}

TEST (BlockProcess, ExpanderBlocksMatchPairs)
{
    expectBlocksMatchPairs<Voice::Expander> (
        [] (Voice::Expander& s, int piece) { s.setParameters (late (piece) ? -30.0f : -40.0f, 2.5f, 1.0f, 100.0f, late (piece) ? 10.0f : 60.0f); },
        [] (Voice::Expander& s, float& l, float& r, float&, float&) { return s.process (l, r); },
        [] (Voice::Expander& s, float* l, float* r, float*, float*, int n) { return s.processBlock (l, r, n); });
}

TEST (BlockProcess, DeEsserBlocksMatchPairs)
{
    expectBlocksMatchPairs<Voice::DeEsser> (
        [] (Voice::DeEsser& s, int piece) { s.setParameters (late (piece) ? 4000.0f : 7000.0f, -35.0f); },
        [] (Voice::DeEsser& s, float& l, float& r, float& bl, float& br) { return s.process (l, r, bl, br); },
        [] (Voice::DeEsser& s, float* l, float* r, float* bl, float* br, int n) { return s.processBlock (l, r, bl, br, n); });
}

TEST (BlockProcess, EqualiserBlocksMatchPairs)
{
    expectBlocksMatchPairs<Voice::Equaliser> (
        [] (Voice::Equaliser& s, int piece)
        {
            Voice::Equaliser::Settings settings;
            settings.bands[0] = { 200.0f, 1.0f, late (piece) ? -6.0f : 6.0f };
            settings.bands[1] = { 2500.0f, 0.7f, -6.0f };
            settings.bands[2] = { late (piece) ? 12000.0f : 8000.0f, 2.0f, 6.0f };
            settings.highPass = true;
            settings.highPassFrequency = late (piece) ? 120.0f : 80.0f;
            s.setParameters (settings);
        },
        [] (Voice::Equaliser& s, float& l, float& r, float&, float&) { s.process (l, r); return 0.0f; },
        [] (Voice::Equaliser& s, float* l, float* r, float*, float*, int n) { s.processBlock (l, r, n); return 0.0f; });
}

// Blocks of every size from one sample up, the high-pass switched on and off and the bands moved now
// and then: the equaliser's blocks must still give its pairs bit for bit.
TEST (BlockProcess, EqualiserBlocksOfAnySizeMatchPairs)
{
    Voice::Equaliser one, many;
    one.prepare (sampleRate);
    many.prepare (sampleRate);

    const auto& p = program();
    auto left = p.left, right = p.right;
    auto blockLeft = p.left, blockRight = p.right;
    juce::Random random (3);
    Voice::Equaliser::Settings settings;
    settings.bands[0] = { 150.0f, 1.0f, 5.0f };
    settings.bands[1] = { 3000.0f, 0.5f, -8.0f };
    settings.bands[2] = { 10000.0f, 2.5f, 4.0f };

    for (size_t start = 0, block = 0; start < left.size(); ++block)
    {
        if (block % 40 == 0)
        {
            settings.highPass = random.nextBool();
            settings.highPassFrequency = 40.0f + 200.0f * random.nextFloat();
            settings.bands[random.nextInt (3)].gainDb = random.nextFloat() * 30.0f - 15.0f;
        }

        one.setParameters (settings);
        many.setParameters (settings);

        const auto n = std::min ((size_t) (block % 3 == 0 ? 1 + random.nextInt (700) : 1 + random.nextInt (9)), left.size() - start);

        for (size_t i = start; i < start + n; ++i)
            one.process (left[i], right[i]);

        many.processBlock (blockLeft.data() + start, blockRight.data() + start, (int) n);
        start += n;
    }

    for (size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_EQ (left[i], blockLeft[i]) << i;
        ASSERT_EQ (right[i], blockRight[i]) << i;
    }
}

namespace
{
// Runs the programme through two instances of a dynamics stage: one pair at a time, and in blocks of any
// size from one sample up with runs of single pairs between them and a reset now and then, the settings
// moved every few blocks. Whatever a block leaves behind (the glide of the make-up, the cached gain, the
// lookups' segments, the circuit) is what the next call starts from, so it must be what the pairs leave.
template <typename Stage>
void expectMixedCallsMatchPairs (const std::function<void (Stage&, juce::Random&)>& configure)
{
    Stage one, many;
    one.prepare (sampleRate);
    many.prepare (sampleRate);

    const auto& p = program();
    auto left = p.left, right = p.right;
    auto mixedLeft = p.left, mixedRight = p.right;
    juce::Random random (11), settings (5), sameSettings (5);

    for (size_t start = 0, call = 0; start < left.size(); ++call)
    {
        if (call % 6 == 0)
        {
            configure (one, settings);
            configure (many, sameSettings);
        }

        if (call % 97 == 50)
        {
            one.reset();
            many.reset();
        }

        const auto n = std::min ((size_t) (call % 4 == 0 ? 1 + random.nextInt (900) : 1 + random.nextInt (12)), left.size() - start);
        auto largest = 0.0f;

        for (size_t i = start; i < start + n; ++i)
            largest = std::max (largest, one.process (left[i], right[i]));

        if (call % 5 == 2)
        {
            for (size_t i = start; i < start + n; ++i)
                many.process (mixedLeft[i], mixedRight[i]);
        }
        else
        {
            ASSERT_EQ (largest, many.processBlock (mixedLeft.data() + start, mixedRight.data() + start, (int) n))
                << "call " << call;
        }

        start += n;
    }

    for (size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_EQ (left[i], mixedLeft[i]) << i;
        ASSERT_EQ (right[i], mixedRight[i]) << i;
    }
}
} // namespace

TEST (BlockProcess, CompressorBlocksOfAnySizeBetweenPairsMatchPairs)
{
    expectMixedCallsMatchPairs<Voice::Compressor> (
        [] (Voice::Compressor& s, juce::Random& r)
        {
            // Make-up moves often enough to glide across block edges; a release away from 100 ms scales
            // the discharge.
            s.setParameters (-50.0f + 30.0f * r.nextFloat(), 1.0f + 9.0f * r.nextFloat(), 0.5f + 30.0f * r.nextFloat(),
                             20.0f + 900.0f * r.nextFloat(), (float) r.nextInt (4) * 4.0f - 4.0f);
        });
}

TEST (BlockProcess, ExpanderBlocksOfAnySizeBetweenPairsMatchPairs)
{
    expectMixedCallsMatchPairs<Voice::Expander> (
        [] (Voice::Expander& s, juce::Random& r)
        {
            const float ranges[] { 60.0f, 20.0f, 4.0f, 0.0f };
            s.setParameters (-60.0f + 40.0f * r.nextFloat(), 1.0f + 3.0f * r.nextFloat(), 0.1f + 20.0f * r.nextFloat(),
                             20.0f + 1000.0f * r.nextFloat(), ranges[r.nextInt (4)]);
        });
}
