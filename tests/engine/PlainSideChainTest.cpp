#include "support/Signals.h"

#include "engine/dynamics/Compressor.h"
#include "engine/dynamics/ControlDiode.h"
#include "engine/dynamics/Expander.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace Voice
{
// The side chains stepped pair by pair the straightforward way, from the circuits' own equations: the
// detector's level from the library's log10f, the first stages as the stages' static functions give
// them, each network sub-step's current from the voltage across the paths by the tables' full lookup,
// and the gains' powers of ten from a table of 2^(j / 64) and a short series. Only the settings are read
// from the stage. The stages' own paths (decibels from a series in double, the first stages' folded
// factors, the current from the parts of that voltage, hinted lookups, a table-free power of ten) must
// match it to rounding.
struct PlainSideChain
{
    static float powerOfTen (float exponent) noexcept
    {
        static const auto steps = []
        {
            std::array<std::uint64_t, 64> s {};

            for (std::size_t j = 0; j < s.size(); ++j)
            {
                const auto step = std::exp2 ((double) j / (double) s.size());
                std::memcpy (&s[j], &step, sizeof (step));
            }

            return s;
        }();

        constexpr double stepsPerDecade = 64.0 * 3.32192809488736234787;
        constexpr double nepersPerStep = 0.693147180559945309417 / 64.0;
        constexpr double rounder = 6755399441055744.0;
        constexpr std::uint64_t rounderBits = 0x4338000000000000ULL;

        const auto t = (double) exponent * stepsPerDecade;
        const auto rounded = t + rounder;
        std::uint64_t bits;
        std::memcpy (&bits, &rounded, sizeof (bits));
        const auto n = (std::int64_t) (bits - rounderBits);
        const auto r = (t - (rounded - rounder)) * nepersPerStep;
        const auto rest = 1.0 + r + r * r * (1.0 / 2.0 + r * (1.0 / 6.0 + r * (1.0 / 24.0 + r * (1.0 / 120.0))));
        const auto scaleBits = steps[(std::size_t) (n & 63)] + ((std::uint64_t) (n >> 6) << 52);
        double scale;
        std::memcpy (&scale, &scaleBits, sizeof (scale));
        return (float) (scale * rest);
    }

    struct Detector
    {
        float envelope[2] {}, highPassIn[2] {}, highPassOut[2] {};

        template <typename Stage>
        float levelDb (const Stage& stage, float left, float right) noexcept
        {
            return 10.0f * std::log10 (MeanSquareDetector::meanSquare (left, right, stage.highPassCoefficient, stage.envelopeCoefficient,
                                                                       envelope, highPassIn, highPassOut));
        }
    };

    // The expander: a 13 kΩ speed-up network into 4.7 µF, the first stage, its output smoothed, a hold
    // capacitor charged at once up to 0.25 V and let go through the release resistor and 2.49 kΩ into a
    // bleed capacitor that leaks to -15 V through 1 MΩ; the held voltage inverted (gain 84/79, offset
    // 75/79 V) about the control path's 0.45 V bias.
    struct Expander
    {
        explicit Expander (const Voice::Expander& s) : stage (s) {}

        const Voice::Expander& stage;
        Detector detector;
        double speedUp = 0.0, smoothed = 0.0, hold = 0.0, bleed = 0.0;

        float pair (float& left, float& right) noexcept
        {
            const auto& s = stage.step;
            const auto volts = detectorVolts (detector.levelDb (stage, left, right));
            const auto speedUpAmps = (volts - speedUp) / 13000.0;
            speedUp += speedUpAmps * stage.dt / 4.7e-6;

            const auto first = Voice::Expander::firstStage (volts, speedUpAmps, stage.thresholdVolts);
            smoothed = first + stage.holdSmoothing * (smoothed - first);
            const auto released = hold + (smoothed - hold) * s.release + (bleed - hold) * s.bleed;
            hold = std::min (0.25, smoothed) > hold ? std::min (0.25, smoothed) : released;
            bleed += (hold - bleed) * s.bleed - (bleed + 15.0) * s.leak;

            const auto control = Analog::clampToRails ((-0.45 - (hold * 84.0 / 79.0 + 75.0 / 79.0)) * stage.controlGain + 0.45);
            const auto g = Voice::Expander::limitToRange ((float) ControlDiode::reductionDb (control), stage.range);

            if (g > 0.0f)
            {
                const auto gain = powerOfTen (-0.05f * g);
                left *= gain;
                right *= gain;
            }

            return g;
        }
    };

    // The compressor: the second stage, then four sub-steps a sample of the two-cell network, whose cells
    // each keep their voltage but for what their resistor lets go, charged or discharged by whichever
    // path conducts at the voltage across the paths (at most 25 mA); the network's voltage drives the
    // control path.
    struct Compressor
    {
        Compressor (const Voice::Compressor& s, float makeup)
            : stage (s), makeupDb (makeup), fast (s.circuit.fastCellVoltage), slow (s.circuit.slowCellVoltage)
        {
        }

        const Voice::Compressor& stage;
        float makeupDb;
        Detector detector;
        double fast, slow;

        float pair (float& left, float& right) noexcept
        {
            const auto drive = Voice::Compressor::secondStage (detectorVolts (detector.levelDb (stage, left, right)), stage.thresholdVolts);

            for (int step = 0; step < 4; ++step)
            {
                const auto across = drive - (fast + slow);
                const auto i = across > 0.0 ? std::min (0.025, Voice::Compressor::chargePath().currentAt (across))
                                            : -std::min (0.025, Voice::Compressor::dischargePath().currentAt (-across)) * stage.dischargeShare;
                fast = fast * stage.fastKeep + stage.fastStep * i;
                slow = slow * stage.slowKeep + stage.slowStep * i;
            }

            const auto g = (float) ControlDiode::reductionDb ((fast + slow) * stage.controlGain);
            const auto gain = powerOfTen ((makeupDb - g) * 0.05f);
            left *= gain;
            right *= gain;
            return g;
        }
    };
};
} // namespace Voice

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int length = 96000;

struct Source
{
    const char* name;
    Signal samples;
};

// Pink noise over the whole range of levels, a tone gated across every threshold, silence, a full-scale
// square wave and something like a voice, each with a right channel of its own.
std::vector<Source> sources()
{
    Signal gated ((size_t) length);

    for (int i = 0; i < length; ++i)
        gated[(size_t) i] = (float) (((i / 9600) % 2 != 0 ? 0.3 : 0.0003) * std::sin (2.0 * 3.141592653589793 * 1000.0 * i / sampleRate));

    Signal square ((size_t) length);

    for (int i = 0; i < length; ++i)
        square[(size_t) i] = (i / 24) % 2 != 0 ? 1.0f : -1.0f;

    return { { "pink noise at -60 dBFS", pinkNoise (gainFromDb (-48.0), length, 5) },
             { "pink noise at -40 dBFS", pinkNoise (gainFromDb (-28.0), length, 5) },
             { "pink noise at -20 dBFS", pinkNoise (gainFromDb (-8.0), length, 5) },
             { "pink noise at 0 dBFS", pinkNoise (gainFromDb (12.0), length, 5) },
             { "gated tone", gated },
             { "silence", silence (length) },
             { "full-scale square", square },
             { "voice", voiceLike (length, sampleRate, 3) } };
}

Signal rightOf (const Signal& left)
{
    auto right = left;

    for (size_t i = 0; i < right.size(); ++i)
        right[i] *= i % 3 == 0 ? 0.7f : 1.1f;

    return right;
}

// Runs a source through the stage in blocks, through a second instance of it pair by pair, and through the
// plain reference; every pair's reduction and each block's largest must agree to within 1e-5 dB (a float
// unit is 3.8e-6 dB at 40 dB), the outputs to what that moves the gain by.
template <typename Stage, typename Plain>
float expectPlainToRounding (const std::function<void (Stage&)>& configure, const std::function<Plain (const Stage&)>& plainFor,
                             const Source& source)
{
    SCOPED_TRACE (source.name);
    Stage fast, fastPairs;

    for (auto* stage : { &fast, &fastPairs })
    {
        stage->prepare (sampleRate);
        configure (*stage);
        stage->reset();
    }

    auto plain = plainFor (fast);

    auto left = source.samples, right = rightOf (source.samples);
    auto plainLeft = left, plainRight = right;
    auto largestSeen = 0.0f;
    auto largestDifference = 0.0f;

    for (int start = 0; start < length; start += blockSize)
    {
        const auto n = std::min (blockSize, length - start);
        const auto largest = fast.processBlock (left.data() + start, right.data() + start, n);
        auto plainLargest = 0.0f;

        for (int i = start; i < start + n; ++i)
        {
            auto l = plainLeft[(size_t) i], r = plainRight[(size_t) i];
            const auto reduction = plain.pair (plainLeft[(size_t) i], plainRight[(size_t) i]);
            largestDifference = std::max (largestDifference, std::abs (fastPairs.process (l, r) - reduction));
            plainLargest = std::max (plainLargest, reduction);
        }

        largestDifference = std::max (largestDifference, std::abs (largest - plainLargest));
        largestSeen = std::max (largestSeen, plainLargest);
    }

    EXPECT_LE (largestDifference, 1e-5f);

    // 1e-5 dB of gain is 1.2e-6 of the sample, and the gain's own rounding a few units more.
    auto worstOutput = 0.0;

    for (const auto& [a, b] : { std::pair { &left, &plainLeft }, std::pair { &right, &plainRight } })
        for (size_t i = 0; i < a->size(); ++i)
            if ((*a)[i] != (*b)[i])
                worstOutput = std::max (worstOutput, std::abs ((double) (*a)[i] - (double) (*b)[i]) / std::abs ((double) (*b)[i]));

    EXPECT_LE (worstOutput, 1.5e-6);

    return largestSeen;
}

template <typename Stage, typename Plain>
void expectEverySourceToRounding (const std::function<void (Stage&)>& configure, const std::function<Plain (const Stage&)>& plainFor)
{
    auto deepest = 0.0f;

    for (const auto& source : sources())
        deepest = std::max (deepest, expectPlainToRounding<Stage, Plain> (configure, plainFor, source));

    // The sources drive the stage well into reduction, so the bounds are tried where the gain moves.
    EXPECT_GT (deepest, 10.0f);
}
} // namespace

TEST (PlainSideChain, ExpanderMatchesThePlainCircuitToRounding)
{
    using Plain = Voice::PlainSideChain::Expander;
    const auto plainFor = [] (const Voice::Expander& stage) { return Plain (stage); };
    const auto slope = (float) (1.0 + Voice::Expander::hardwareSlope());
    expectEverySourceToRounding<Voice::Expander, Plain> ([slope] (auto& s) { s.setParameters (-40.0f, slope, 16.293333f, 141.47f, 60.0f); },
                                                         plainFor);
    expectEverySourceToRounding<Voice::Expander, Plain> ([] (auto& s) { s.setParameters (-30.0f, 4.0f, 1.0f, 50.0f, 20.0f); }, plainFor);
}

TEST (PlainSideChain, CompressorMatchesThePlainCircuitToRounding)
{
    using Plain = Voice::PlainSideChain::Compressor;
    expectEverySourceToRounding<Voice::Compressor, Plain> ([] (auto& s) { s.setParameters (-20.0f, 2.5f, 16.293333f, 100.0f, 6.0f); },
                                                           [] (const Voice::Compressor& stage) { return Plain (stage, 6.0f); });
    expectEverySourceToRounding<Voice::Compressor, Plain> ([] (auto& s) { s.setParameters (-35.0f, 8.0f, 1.0f, 300.0f, 0.0f); },
                                                           [] (const Voice::Compressor& stage) { return Plain (stage, 0.0f); });
}
