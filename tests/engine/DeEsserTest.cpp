#include "engine/tone/DeEsser.h"

#include "support/Run.h"
#include "support/TestProcessor.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

Voice::DeEsser makeDeEsser (double sampleRate, float frequency, float thresholdDb)
{
    Voice::DeEsser deEsser;
    deEsser.prepare (sampleRate);
    deEsser.setParameters (frequency, thresholdDb);
    return deEsser;
}

// Sample i of a sine.
float sineAt (double amplitude, double frequency, double sampleRate, int i)
{
    return (float) (amplitude * std::sin (twoPi * frequency * i / sampleRate));
}

struct Run
{
    std::vector<float> left, right, bandLeft, bandRight, reduction;
};

Run runDeEsser (Voice::DeEsser& deEsser, int numSamples, const std::function<std::pair<float, float> (int)>& input)
{
    Run run;

    for (int i = 0; i < numSamples; ++i)
    {
        auto [l, r] = input (i);
        float bl = 0.0f, br = 0.0f;
        run.reduction.push_back (deEsser.process (l, r, bl, br));
        run.left.push_back (l);
        run.right.push_back (r);
        run.bandLeft.push_back (bl);
        run.bandRight.push_back (br);
    }

    return run;
}

double meanOfLast (const std::vector<float>& values, int count)
{
    double sum = 0.0;

    for (auto i = values.size() - (size_t) count; i < values.size(); ++i)
        sum += values[i];

    return sum / count;
}
} // namespace

TEST (DeEsser, TopEndBelowThresholdPassesBitExactly)
{
    struct Case
    {
        const char* what;
        double sampleRate;
        float split, thresholdDb;
        double frequency, amplitude;
    };

    const Case cases[] {
        { "quiet sibilant", 48000.0, 5000.0f, -30.0f, 7000.0, 0.01 },
        { "loud voice under the split", 44100.0, 2000.0f, -22.0f, 150.0, 0.5 },
        { "lowest threshold, faint top end", 48000.0, 10000.0f, -52.0f, 12000.0, 0.002 },
        { "silence", 96000.0, 800.0f, -52.0f, 1000.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto deEsser = makeDeEsser (c.sampleRate, c.split, c.thresholdDb);
        const auto input = [&] (int i) { return std::pair { sineAt (c.amplitude, c.frequency, c.sampleRate, i),
                                                            sineAt (0.5 * c.amplitude, c.frequency, c.sampleRate, i + 7) }; };
        const auto run = runDeEsser (deEsser, 24000, input);

        for (int i = 0; i < 24000; ++i)
        {
            const auto [l, r] = input (i);
            ASSERT_EQ (run.reduction[(size_t) i], 0.0f) << i;
            ASSERT_EQ (run.left[(size_t) i], l) << i;
            ASSERT_EQ (run.right[(size_t) i], r) << i;
        }
    }
}

// Ten decibels more top end give the slope's 4.696 dB more reduction, whatever the threshold.
TEST (DeEsser, ReductionGrowsBySlopeTimesLevelAboveThreshold)
{
    struct Case
    {
        double sampleRate;
        float split, thresholdDb;
        double frequency, amplitude;
    };

    const Case cases[] {
        { 48000.0, 5000.0f, -40.0f, 8000.0, 0.05 },
        { 44100.0, 2800.0f, -52.0f, 6000.0, 0.01 },
        { 48000.0, 8000.0f, -22.0f, 12000.0, 0.3 },
        { 96000.0, 800.0f, -30.0f, 3000.0, 0.1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.frequency);
        double reduction[2] {};

        for (int louder = 0; louder < 2; ++louder)
        {
            const auto amplitude = c.amplitude * (louder == 1 ? std::sqrt (10.0) : 1.0);
            auto deEsser = makeDeEsser (c.sampleRate, c.split, c.thresholdDb);
            const auto run = runDeEsser (deEsser, (int) c.sampleRate, [&] (int i) {
                const auto x = sineAt (amplitude, c.frequency, c.sampleRate, i);
                return std::pair { x, x };
            });
            reduction[louder] = meanOfLast (run.reduction, (int) (0.1 * c.sampleRate));
        }

        EXPECT_GT (reduction[0], 1.0);
        EXPECT_NEAR (reduction[1] - reduction[0], 4.6958819, 0.01);
    }
}

TEST (DeEsser, ReductionStopsAtSixtyDecibels)
{
    // A top end about 130 dB over the threshold.
    auto deEsser = makeDeEsser (48000.0, 2000.0f, -52.0f);
    const auto run = runDeEsser (deEsser, 9600, [] (int i) {
        const auto x = sineAt (10000.0, 9000.0, 48000.0, i);
        return std::pair { x, x };
    });

    EXPECT_EQ (run.reduction.back(), 60.0f);
}

// The louder channel's level sets one reduction for both: the quiet channel's sibilant is turned
// down by as many decibels as the loud one's.
TEST (DeEsser, LoudSibilantOnOneChannelTurnsBothDownEqually)
{
    constexpr double rate = 48000.0;
    constexpr double frequency = 7000.0;
    constexpr double loud = 0.3;
    constexpr double quiet = 0.003;

    for (const auto loudOnLeft : { true, false })
    {
        SCOPED_TRACE (loudOnLeft ? "loud on the left" : "loud on the right");
        auto deEsser = makeDeEsser (rate, 4000.0f, -40.0f);
        const auto input = [&] (int i) {
            const auto a = sineAt (loud, frequency, rate, i);
            const auto b = sineAt (quiet, frequency, rate, i + 3);
            return loudOnLeft ? std::pair { a, b } : std::pair { b, a };
        };
        const auto run = runDeEsser (deEsser, 24000, input);

        std::vector<float> inLeft, inRight;

        for (int i = 0; i < 24000; ++i)
        {
            const auto [l, r] = input (i);
            inLeft.push_back (l);
            inRight.push_back (r);
        }

        const auto changeLeft = juce::Decibels::gainToDecibels (amplitudeAt (run.left, frequency, rate)
                                                                / amplitudeAt (inLeft, frequency, rate));
        const auto changeRight = juce::Decibels::gainToDecibels (amplitudeAt (run.right, frequency, rate)
                                                                 / amplitudeAt (inRight, frequency, rate));
        EXPECT_LT (changeLeft, -3.0);
        EXPECT_NEAR (changeRight, changeLeft, 0.01);
    }

    // On its own the quiet channel stays under the threshold.
    auto alone = makeDeEsser (rate, 4000.0f, -40.0f);
    const auto run = runDeEsser (alone, 24000, [&] (int i) { return std::pair { 0.0f, sineAt (quiet, frequency, rate, i) }; });
    EXPECT_EQ (run.reduction.back(), 0.0f);
}

// The top end is the input minus a second-order low-pass with Q 0.72 at the split frequency; JUCE's
// own TPT state-variable low-pass is the reference.
TEST (DeEsser, TopEndIsInputMinusLowPass)
{
    struct Case
    {
        double sampleRate;
        float split;
    };

    for (const auto c : { Case { 44100.0, 800.0f }, Case { 48000.0, 5000.0f }, Case { 96000.0, 10000.0f } })
    {
        SCOPED_TRACE (c.split);
        auto deEsser = makeDeEsser (c.sampleRate, c.split, -22.0f);

        juce::dsp::StateVariableTPTFilter<float> reference;
        reference.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
        reference.prepare ({ c.sampleRate, 1, 2 });
        reference.setCutoffFrequency (c.split);
        reference.setResonance (0.72f);

        juce::Random random (7);

        for (int i = 0; i < 20000; ++i)
        {
            auto x = random.nextFloat() - 0.5f;
            auto y = 0.3f * x;
            float band[2] {};
            const auto inLeft = x;
            const auto inRight = y;
            deEsser.process (x, y, band[0], band[1]);

            ASSERT_NEAR (band[0], inLeft - reference.processSample (0, inLeft), 2.0e-5f) << i;
            ASSERT_NEAR (band[1], inRight - reference.processSample (1, inRight), 1.0e-5f) << i;
        }
    }
}

TEST (DeEsser, SplitAboveTheFilterLimitSitsAtTheLimit)
{
    constexpr double rate = 22050.0;
    auto atTen = makeDeEsser (rate, 10000.0f, -52.0f);
    auto atLimit = makeDeEsser (rate, (float) (0.45 * rate), -52.0f);
    auto below = makeDeEsser (rate, 9000.0f, -52.0f);
    EXPECT_FLOAT_EQ (atTen.currentSplitFrequency(), 9922.5f);

    juce::Random random (3);
    auto differsFromBelow = false;

    for (int i = 0; i < 4000; ++i)
    {
        const auto x = random.nextFloat() - 0.5f;
        float l[3] { x, x, x }, r[3] { -x, -x, -x }, band[3][2] {};
        const auto g0 = atTen.process (l[0], r[0], band[0][0], band[0][1]);
        const auto g1 = atLimit.process (l[1], r[1], band[1][0], band[1][1]);
        below.process (l[2], r[2], band[2][0], band[2][1]);

        ASSERT_EQ (l[0], l[1]) << i;
        ASSERT_EQ (band[0][0], band[1][0]) << i;
        ASSERT_EQ (g0, g1) << i;
        differsFromBelow = differsFromBelow || band[0][0] != band[2][0];
    }

    EXPECT_TRUE (differsFromBelow);
}

// The split glides in equal ratios: halfway through the 50 ms it sits at the geometric middle.
TEST (DeEsser, SplitFrequencyGlidesGeometrically)
{
    for (const auto rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        auto deEsser = makeDeEsser (rate, 5000.0f, -40.0f);
        deEsser.setParameters (2800.0f, -40.0f);

        const auto steps = (int) std::floor (0.05 * rate);
        float l = 0.0f, r = 0.0f, bl = 0.0f, br = 0.0f;

        for (int i = 0; i < steps / 2; ++i)
            deEsser.process (l, r, bl, br);

        const auto expected = 5000.0 * std::pow (2800.0 / 5000.0, (double) (steps / 2) / steps);
        // Single-precision steps drift by a few parts in 1e5; the arithmetic middle would be 160 Hz off.
        EXPECT_NEAR (deEsser.currentSplitFrequency(), expected, 1.0);

        for (int i = steps / 2; i < steps - 1; ++i)
            deEsser.process (l, r, bl, br);

        EXPECT_GT (deEsser.currentSplitFrequency(), 2800.0f);
        deEsser.process (l, r, bl, br);
        EXPECT_EQ (deEsser.currentSplitFrequency(), 2800.0f);
    }
}

// Through the whole processor: with listen on, what comes out is the input's top end.
TEST (DeEsser, ListenPlaysTheTopEndThroughTheChain)
{
    constexpr double rate = 48000.0;
    const auto processor = makeProcessor (Builds::application, rate, 256);
    setPlain (*processor, "deEsserListen", 1.0f);
    setPlain (*processor, "deEsserFrequency", 3000.0f);
    switchOff (*processor, { "inputOn", "expanderOn", "compressorOn", "eqOn", "limiterOn" });

    const auto input = noise (0.05f, 20 * 256, 11);
    auto reference = makeDeEsser (rate, 3000.0f, -40.0f);
    std::vector<float> expected;

    for (const auto x : input)
    {
        auto l = x, r = x, bl = 0.0f, br = 0.0f;
        reference.process (l, r, bl, br);
        expected.push_back (bl);
    }

    const auto output = run (*processor, both (input), 256).right;
    const auto latency = (size_t) processor->getLatencySamples();

    for (size_t i = latency; i < output.size(); ++i)
        ASSERT_NEAR (output[i], expected[i - latency], 1.0e-6f) << i;
}

// A parameter missing from a build reads as 0; a split at 0 Hz must not turn the glide into NaN.
TEST (DeEsser, ZeroSettingsKeepTheOutputFinite)
{
    auto deEsser = makeDeEsser (48000.0, 0.0f, 0.0f);
    deEsser.setParameters (5000.0f, -40.0f);
    deEsser.setParameters (0.0f, 0.0f);
    juce::Random random (13);

    for (int i = 0; i < 4800; ++i)
    {
        auto l = random.nextFloat() - 0.5f, r = l, bl = 0.0f, br = 0.0f;
        const auto reduction = deEsser.process (l, r, bl, br);
        ASSERT_TRUE (std::isfinite (l) && std::isfinite (bl) && std::isfinite (reduction)) << i;
    }
}

namespace
{
// The stage written out plainly: one Svf cell per channel, its library tangent on every glide
// sample, and the reduction law with its logarithm and power on every sample.
struct PlainDeEsser
{
    double rate;
    Voice::Svf split[2];
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> frequency;
    float thresholdDb;
    float detect;
    float level[2] {};

    PlainDeEsser (double sampleRate, float splitFrequency, float threshold)
        : rate (sampleRate), thresholdDb (threshold), detect ((float) std::exp (-1.0 / (0.035 * sampleRate)))
    {
        frequency.reset (sampleRate, 0.05);
        frequency.setCurrentAndTargetValue (splitFrequency);
        setSplit (splitFrequency);
    }

    void setSplit (float f)
    {
        for (auto& cell : split)
            cell.setCoefficients (f, rate, Voice::DeEsser::splitDamping);
    }

    float process (float& left, float& right)
    {
        if (frequency.isSmoothing())
            setSplit (frequency.getNextValue());

        float* x[2] { &left, &right };
        float band[2];

        for (int c = 0; c < 2; ++c)
        {
            band[c] = *x[c] - split[c].lowPass (*x[c]);
            const auto power = band[c] * band[c];
            level[c] = power + (level[c] - power) * detect;
        }

        const auto reduction = Voice::DeEsser::reductionByLaw (std::max (level[0], level[1]), thresholdDb);

        if (reduction > 0.0f)
        {
            const auto cut = 1.0f - std::pow (10.0f, -0.05f * reduction);

            for (int c = 0; c < 2; ++c)
                *x[c] -= cut * band[c];
        }

        return reduction;
    }
};
} // namespace

// Below the threshold the stage compares powers instead of taking a logarithm; the boundary must be
// exactly where the law turns from no reduction to some.
TEST (DeEsser, PowerComparisonAgreesExactlyWithTheLaw)
{
    const float thresholds[] { -52.0f, -40.0f, -31.7f, -22.0f, 0.0f, 13.3f, -119.99f, -120.0f, -121.0f, 380.0f, 400.0f };
    juce::Random random (21);

    for (const auto threshold : thresholds)
    {
        SCOPED_TRACE (threshold);
        const auto boundary = Voice::DeEsser::powerAtThreshold (threshold);

        if (boundary >= 0.0f)
        {
            EXPECT_EQ (Voice::DeEsser::reductionByLaw (boundary, threshold), 0.0f);
            EXPECT_GT (Voice::DeEsser::reductionByLaw (std::nextafter (boundary, INFINITY), threshold), 0.0f);
        }

        // Powers within a few decibels of the threshold and far either side of it.
        for (int i = 0; i < 20000; ++i)
        {
            const auto spreadDb = i < 10000 ? 0.001f : 200.0f;
            const auto power = std::pow (10.0f, 0.1f * (threshold + spreadDb * (2.0f * random.nextFloat() - 1.0f)));
            ASSERT_EQ (power > boundary, Voice::DeEsser::reductionByLaw (power, threshold) > 0.0f) << power;
        }
    }

    EXPECT_EQ (Voice::DeEsser::powerAtThreshold (-121.0f), -1.0f);
    EXPECT_EQ (Voice::DeEsser::powerAtThreshold (400.0f), std::numeric_limits<float>::max());
    EXPECT_EQ (Voice::DeEsser::powerAtThreshold (NAN), INFINITY);
}

// Above the threshold the reduction and the top end's gain come from tables and short series; both
// must match the law computed in double precision to within float rounding.
TEST (DeEsser, CutMatchesTheLawWithinFloatRounding)
{
    juce::Random random (23);

    for (const auto threshold : { -52.0f, -40.0f, -22.0f, 0.0f })
    {
        SCOPED_TRACE (threshold);

        for (int i = 0; i < 100000; ++i)
        {
            // From just over the threshold to past the 60 dB cap.
            const auto power = std::pow (10.0f, 0.1f * (threshold + 140.0f * random.nextFloat()));
            const auto cut = Voice::DeEsser::cutFor (power, threshold);
            const auto reduction = std::clamp ((10.0 * std::log10 ((double) power) - threshold) * Voice::DeEsser::reductionSlope, 0.0, 60.0);
            const auto gain = std::pow (10.0, -0.05 * reduction);

            ASSERT_NEAR (cut.reductionDb, reduction, 4.0e-6) << power;
            ASSERT_NEAR (cut.gain, gain, 2.5e-7 * gain) << power;
        }
    }

    EXPECT_EQ (Voice::DeEsser::cutFor (INFINITY, -40.0f).reductionDb, 60.0f);
    // Silence reads as the power floor, -120 dB.
    EXPECT_NEAR (Voice::DeEsser::cutFor (0.0f, -130.0f).reductionDb, 10.0 * Voice::DeEsser::reductionSlope, 1.0e-5);
}

// The stage against the plain version: settled, while the split glides over a wide range, and with a
// level that rises through the threshold and falls back. Only float rounding may part them.
TEST (DeEsser, MatchesThePlainStageWithinFloatRounding)
{
    struct Case
    {
        double sampleRate;
        float from, to, thresholdDb;
    };

    const Case cases[] {
        { 48000.0, 5000.0f, 5000.0f, -40.0f },
        { 48000.0, 5000.0f, 2800.0f, -30.0f },
        { 44100.0, 800.0f, 10000.0f, -22.0f },
        { 22050.0, 3000.0f, 10000.0f, -52.0f },
        { 96000.0, 12000.0f, 1000.0f, -35.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.from << " to " << c.to << " Hz at " << c.sampleRate);
        auto deEsser = makeDeEsser (c.sampleRate, c.from, c.thresholdDb);
        PlainDeEsser plain (c.sampleRate, c.from, c.thresholdDb);
        juce::Random random (29);
        const auto length = (int) (0.4 * c.sampleRate);
        auto reduced = 0;

        for (int i = 0; i < length; ++i)
        {
            // Glide back and forth every 60 ms.
            if (i % (int) (0.06 * c.sampleRate) == 0)
            {
                const auto target = (i / (int) (0.06 * c.sampleRate)) % 2 == 0 ? c.to : c.from;
                deEsser.setParameters (target, c.thresholdDb);
                plain.frequency.setTargetValue (target);
            }

            // Noise whose level swells from far below the threshold to far above and back.
            const auto swell = (float) (std::pow (std::sin (juce::MathConstants<double>::pi * i / length), 4.0));
            auto l = swell * (random.nextFloat() - 0.5f), r = 0.7f * l + 0.1f * swell * (random.nextFloat() - 0.5f);
            auto pl = l, pr = r;
            float bl = 0.0f, br = 0.0f;

            const auto reduction = deEsser.process (l, r, bl, br);
            const auto plainReduction = plain.process (pl, pr);

            ASSERT_NEAR (reduction, plainReduction, 1.0e-5f) << i;
            ASSERT_NEAR (l, pl, 1.0e-6f) << i;
            ASSERT_NEAR (r, pr, 1.0e-6f) << i;
            reduced += reduction > 1.0f ? 1 : 0;
        }

        EXPECT_GT (reduced, length / 10);
    }
}

// What the stage view draws of the de-esser is what the stage does: with a loud top-end tone
// holding the reduction steady, a tone under the split frequency and the loud one itself come out
// changed by the response at that reduction.
TEST (DeEsser, ResponseIsWhatTheStageDoes)
{
    constexpr double rate = 96000.0, split = 3000.0;
    const double tones[] { 600.0, 2000.0, 3000.0, 9000.0 };

    for (const auto loud : { 6000.0, 9000.0 })
    {
        SCOPED_TRACE (loud);
        auto deEsser = makeDeEsser (rate, (float) split, -40.0f);
        const auto length = (int) rate;
        const auto input = [&] (int i)
        {
            auto x = sineAt (0.3, loud, rate, i);

            for (const auto f : tones)
                if (f != loud)
                    x += sineAt (0.002, f, rate, i);

            return std::pair { x, x };
        };

        const auto run = runDeEsser (deEsser, length, input);
        const auto reduction = (float) meanOfLast (run.reduction, length / 2);
        EXPECT_GT (reduction, 6.0f);

        Signal in ((size_t) length);

        for (int i = 0; i < length; ++i)
            in[(size_t) i] = input (i).first;

        for (const auto f : tones)
        {
            const auto measured = 20.0 * std::log10 (amplitudeAt (run.left, f, rate) / amplitudeAt (in, f, rate));
            // The loud tone's own level carries the reduction's ripple; above the split the drawn
            // (analogue) response and the stage's (bilinear) one part a little where it falls fast.
            const auto tolerance = f == loud ? 0.3 : f > split ? 0.2 : 0.05;
            EXPECT_NEAR (measured, Voice::DeEsser::responseDb (f, split, reduction), tolerance) << f << " Hz";
        }
    }

    EXPECT_NEAR (Voice::DeEsser::responseDb (100.0, 5000.0, 12.0f), 0.0f, 0.01f);
    EXPECT_NEAR (Voice::DeEsser::responseDb (19000.0, 1000.0, 12.0f), -12.0f, 0.1f);
    EXPECT_EQ (Voice::DeEsser::responseDb (5000.0, 5000.0, 0.0f), 0.0f);
}
