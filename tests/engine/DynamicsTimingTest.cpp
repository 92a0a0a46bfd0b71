#include "support/Run.h"
#include "support/Signals.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// The time knobs of the dynamics stages, measured on the sound: a 1 kHz tone steps between two
// levels, and the gain each stage applies is read off the output sample by sample. Each knob's
// short and long settings must give times in a window around what the circuit models give (with
// a margin of about two either way), at two sample rates.
namespace
{
constexpr double toneFrequency = 1000.0;

struct Step
{
    double seconds;
    double levelDbfs;
};

struct Tone
{
    std::vector<float> samples;
    std::vector<float> amplitude;
};

Tone toneInSteps (const std::vector<Step>& steps, double rate)
{
    Tone tone;

    for (const auto& step : steps)
    {
        const auto amplitude = (float) std::pow (10.0, step.levelDbfs / 20.0);

        for (int i = 0; i < (int) std::lround (step.seconds * rate); ++i)
        {
            const auto n = tone.samples.size();
            tone.samples.push_back (amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * toneFrequency * (double) n / rate));
            tone.amplitude.push_back (amplitude);
        }
    }

    return tone;
}

// The reduction in dB the processor applied to each input sample, read as output over input
// (latency-aligned) where the tone is at least half its amplitude, held in between. Every other
// stage of the build is off, so its output is the stage's gain times the delayed input.
std::vector<float> reductionTrace (VoiceProcessor& processor, const Tone& tone)
{
    const auto [left, right] = run (processor, both (tone.samples), 480);
    const auto latency = (size_t) processor.getLatencySamples();
    std::vector<float> reduction (tone.samples.size(), 0.0f);
    auto last = 0.0f;

    for (size_t n = 0; n + latency < tone.samples.size(); ++n)
    {
        if (std::abs (tone.samples[n]) >= 0.5f * tone.amplitude[n])
            last = -20.0f * std::log10 (std::abs (left[n + latency] / tone.samples[n]));

        reduction[n] = last;
    }

    return reduction;
}

struct Settling
{
    float before, after;
    double milliseconds;
};

// From the step at sample start: the reduction just before it, where it settles (the mean over
// the last 50 ms before end), and how long it takes to cover the given share of that change.
Settling settling (const std::vector<float>& reduction, size_t start, size_t end, double share, double rate)
{
    Settling result { reduction[start - 1], 0.0f, -1.0 };
    const auto tail = (size_t) (0.05 * rate);
    auto sum = 0.0;

    for (auto n = end - tail; n < end; ++n)
        sum += reduction[n];

    result.after = (float) (sum / (double) tail);
    const auto change = std::abs (result.after - result.before);

    for (auto n = start; n < end; ++n)
    {
        if (std::abs (reduction[n] - result.before) >= share * change)
        {
            result.milliseconds = (double) (n - start) * 1000.0 / rate;
            break;
        }
    }

    return result;
}

struct TimingCase
{
    const char* name;
    const BuildConstants* build;
    std::vector<std::pair<const char*, float>> settings;
    std::vector<Step> steps;
    // The step the time is measured from, an index into steps.
    size_t measuredStep;
    // 0.9: time to 90 % of the change; 0.5: to half of it.
    double share;
    double shortestMs, longestMs;
};

void PrintTo (const TimingCase& timingCase, std::ostream* os)
{
    *os << timingCase.name;
}

// Compressor: threshold -30 dB, ratio 4, no make-up; the tone steps from -50 to -10 dBFS and back.
const std::vector<Step> compressorSteps { { 0.5, -50.0 }, { 1.0, -10.0 }, { 2.5, -50.0 } };
// Expander: threshold -50 dB; the tone falls from -20 to -60 dBFS (the expander closes), then
// rises to just under the threshold (it opens almost fully).
const std::vector<Step> expanderSteps { { 0.5, -20.0 }, { 2.5, -60.0 }, { 0.5, -48.0 } };
// Limiter: threshold -20 dB; a 300 ms burst at -6 dBFS between quiet stretches at -40 dBFS.
const std::vector<Step> limiterSteps { { 0.3, -40.0 }, { 0.3, -6.0 }, { 2.0, -40.0 } };

std::vector<std::pair<const char*, float>> compressorWith (const char* id, float value)
{
    return { { "compressorMakeup", 0.0f }, { "compressorThreshold", -30.0f }, { "compressorRatio", 4.0f }, { id, value } };
}

// The models give (48 kHz, the same at 44.1 and 96 kHz): compressor attack 1 ms 5.7 ms, 100 ms 74 ms;
// release 50 ms 51 ms, 500 ms 605 ms; expander closing with attack 1 ms 18 ms, 50 ms 453 ms (release
// 10 ms), opening 1.4 ms and 15 ms; closing with release 20 ms 37 ms, 500 ms 988 ms (attack 1 ms);
// limiter half release after the burst 44 ms at 40 ms, 795 ms at 800 ms.
const std::vector<TimingCase>& timingCases()
{
    static const std::vector<TimingCase> cases {
        { "CompressorShortAttack", &Builds::compressor, compressorWith ("compressorAttack", 1.0f), compressorSteps, 1, 0.9, 2.0, 12.0 },
        { "CompressorLongAttack", &Builds::compressor, compressorWith ("compressorAttack", 100.0f), compressorSteps, 1, 0.9, 35.0, 200.0 },
        { "CompressorShortRelease", &Builds::compressor, compressorWith ("compressorRelease", 50.0f), compressorSteps, 2, 0.9, 20.0, 110.0 },
        { "CompressorLongRelease", &Builds::compressor, compressorWith ("compressorRelease", 500.0f), compressorSteps, 2, 0.9, 300.0, 1500.0 },
        { "ExpanderShortAttackCloses", &Builds::expander, { { "expanderThreshold", -50.0f }, { "expanderRelease", 10.0f }, { "expanderAttack", 1.0f } },
          expanderSteps, 1, 0.9, 7.0, 40.0 },
        { "ExpanderLongAttackCloses", &Builds::expander, { { "expanderThreshold", -50.0f }, { "expanderRelease", 10.0f }, { "expanderAttack", 50.0f } },
          expanderSteps, 1, 0.9, 200.0, 1000.0 },
        { "ExpanderShortAttackOpens", &Builds::expander, { { "expanderThreshold", -50.0f }, { "expanderRelease", 10.0f }, { "expanderAttack", 1.0f } },
          expanderSteps, 2, 0.9, 0.0, 4.0 },
        { "ExpanderLongAttackOpens", &Builds::expander, { { "expanderThreshold", -50.0f }, { "expanderRelease", 10.0f }, { "expanderAttack", 50.0f } },
          expanderSteps, 2, 0.9, 6.0, 40.0 },
        { "ExpanderShortRelease", &Builds::expander, { { "expanderThreshold", -50.0f }, { "expanderAttack", 1.0f }, { "expanderRelease", 20.0f } },
          expanderSteps, 1, 0.9, 15.0, 80.0 },
        { "ExpanderLongRelease", &Builds::expander, { { "expanderThreshold", -50.0f }, { "expanderAttack", 1.0f }, { "expanderRelease", 500.0f } },
          expanderSteps, 1, 0.9, 450.0, 2200.0 },
        { "LimiterShortRelease", &Builds::limiter, { { "limiterThreshold", -20.0f }, { "limiterRelease", 40.0f } }, limiterSteps, 2, 0.5, 20.0, 90.0 },
        { "LimiterLongRelease", &Builds::limiter, { { "limiterThreshold", -20.0f }, { "limiterRelease", 800.0f } }, limiterSteps, 2, 0.5, 400.0, 1600.0 },
    };

    return cases;
}

std::unique_ptr<VoiceProcessor> stageWith (const BuildConstants& build, const std::vector<std::pair<const char*, float>>& settings, double rate)
{
    auto processor = makeProcessor (build, rate, 480);

    for (const auto& [id, value] : settings)
        setPlain (*processor, id, value);

    processor->prepareToPlay (rate, 480);
    return processor;
}

size_t startOf (const std::vector<Step>& steps, size_t index, double rate)
{
    size_t start = 0;

    for (size_t k = 0; k < index; ++k)
        start += (size_t) std::lround (steps[k].seconds * rate);

    return start;
}

class DynamicsTiming : public testing::TestWithParam<TimingCase> {};
} // namespace

TEST_P (DynamicsTiming, TakesTheTimeItsKnobSays)
{
    const auto& param = GetParam();

    for (const auto rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (juce::String (rate) + " Hz");
        auto processor = stageWith (*param.build, param.settings, rate);
        const auto tone = toneInSteps (param.steps, rate);
        const auto reduction = reductionTrace (*processor, tone);
        const auto start = startOf (param.steps, param.measuredStep, rate);
        const auto end = startOf (param.steps, param.measuredStep + 1, rate);
        const auto result = settling (reduction, start, end, param.share, rate);

        // A change too small to time would make any time meaningless.
        ASSERT_GT (std::abs (result.after - result.before), 6.0f) << result.before << " dB to " << result.after << " dB";
        EXPECT_GE (result.milliseconds, param.shortestMs);
        EXPECT_LE (result.milliseconds, param.longestMs);
    }
}

INSTANTIATE_TEST_SUITE_P (Knobs, DynamicsTiming, testing::ValuesIn (timingCases()),
                          [] (const testing::TestParamInfo<TimingCase>& paramInfo) { return std::string (paramInfo.param.name); });

// The limiter's release knob: after a loud burst, the long release still holds nearly all its
// reduction some tens of milliseconds into the quiet, the short one has let a good part go.
TEST (LimiterRelease, LongReleaseHoldsMoreReductionAfterABurstThanShort)
{
    constexpr double rate = 48000.0;
    const auto tone = toneInSteps (limiterSteps, rate);
    const auto burstEnd = startOf (limiterSteps, 2, rate);
    const auto later = burstEnd + (size_t) (0.03 * rate);
    float kept[2] {}, reductionThen[2] {};

    for (const auto index : { 0, 1 })
    {
        const auto releaseMs = index == 0 ? 40.0f : 800.0f;
        auto processor = stageWith (Builds::limiter, { { "limiterThreshold", -20.0f }, { "limiterRelease", releaseMs } }, rate);
        const auto reduction = reductionTrace (*processor, tone);
        ASSERT_GT (reduction[burstEnd - 1], 10.0f) << "the burst must be limited hard";
        reductionThen[index] = reduction[later];
        kept[index] = reduction[later] / reduction[burstEnd - 1];
    }

    // The models keep 67 % (40 ms) and 100 % (800 ms) 30 ms after the burst.
    EXPECT_LT (kept[0], 0.85f);
    EXPECT_GT (kept[1], 0.95f);
    EXPECT_GT (reductionThen[1] - reductionThen[0], 2.0f);
}
