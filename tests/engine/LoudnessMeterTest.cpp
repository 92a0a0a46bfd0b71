/*
 * Checks Voice::LoudnessMeter against a ReferenceMeter from the test support code, feeding both
 * the same synthetic signals. The parameterised test walks each signal in the meter's own block
 * length and asserts that each step closes a block. Once enough blocks exist, it compares the
 * momentary, short-term and integrated readings with the reference. The plain tests pin down three
 * further rules: integrated loudness is read from a histogram bin centre, a mono channel is
 * weighted once rather than as dual mono, and the two restarts clear different readings.
 */
#include "engine/loudness/LoudnessMeter.h"
#include "support/LoudnessReference.h"
#include "support/Run.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
// One generator run at one sample rate, in stereo or mono; make builds the whole signal for the
// rate it is given.
struct MeterCase
{
    const char* name;
    double sampleRate;
    bool stereo;
    std::function<Stereo (double)> make;
};

std::string caseName (const testing::TestParamInfo<MeterCase>& info)
{
    // Joins the signal, the whole-number rate and the layout, e.g. "LevelSteps_44100_mono", so
    // that cases sharing a generator get distinct test names.
    return std::string (info.param.name) + "_" + std::to_string ((int) info.param.sampleRate) + (info.param.stereo ? "_stereo" : "_mono");
}

Stereo steadySines (double rate)
{
    // Three levels in a row, each long enough for a full short-term window.
    Stereo s;

    for (const auto level : { -6.0, -23.0, -45.0 })
    {
        append (s.left, sine (997.0, gainFromDb (level), samplesIn (4.0, rate), rate));
        // The right channel sits 3 dB under the left at another frequency and phase, so the two
        // channels differ and the stereo sum is really exercised.
        append (s.right, sine (440.0, gainFromDb (level - 3.0), samplesIn (4.0, rate), rate, 1.0));
    }

    return s;
}

// Loud speech-level passages, a passage under the relative gate and one under the absolute gate.
Stereo levelSteps (double rate)
{
    Stereo s;

    for (const auto& [seconds, level] : std::vector<std::pair<double, double>> { { 6.0, -18.0 }, { 5.0, -40.0 }, { 3.0, -20.0 },
                                                                                { 4.0, -85.0 }, { 4.0, -19.0 } })
    {
        append (s.left, sine (1000.0, gainFromDb (level), samplesIn (seconds, rate), rate));
        // The right channel carries the same level at another frequency, so both channels take
        // part in every passage.
        append (s.right, sine (2500.0, gainFromDb (level), samplesIn (seconds, rate), rate));
    }

    return s;
}

Stereo toneBursts (double rate)
{
    Stereo s;

    // 24 bursts of 0.2 s on and 0.3 s off make 12 s of signal whose level rises and falls inside
    // every measuring window.
    for (int burst = 0; burst < 24; ++burst)
    {
        append (s.left, sine (3000.0, gainFromDb (-12.0), samplesIn (0.2, rate), rate));
        append (s.left, silence (samplesIn (0.3, rate)));
    }

    s.right = s.left;
    // The right channel is the left at half amplitude, about 6 dB lower.
    scale (s.right, 0.5f);
    return s;
}

const MeterCase meterCases[] {
    { "SteadySines", 48000.0, true, steadySines },     { "SteadySines", 44100.0, true, steadySines },
    { "SteadySines", 48000.0, false, steadySines },    { "LevelSteps", 48000.0, true, levelSteps },
    { "LevelSteps", 44100.0, true, levelSteps },       { "LevelSteps", 44100.0, false, levelSteps },
    { "ToneBursts", 48000.0, true, toneBursts },       { "ToneBursts", 44100.0, false, toneBursts },
};

class LoudnessMeterAgainstReference : public testing::TestWithParam<MeterCase> {};
} // namespace

TEST_P (LoudnessMeterAgainstReference, MomentaryAndShortTermAgreeClosely_IntegratedWithinItsBins)
{
    const auto& param = GetParam();
    const auto signal = param.make (param.sampleRate);
    // In mono the left channel is passed twice, and the meter must ignore the second argument when
    // stereo is false.
    const auto& right = param.stereo ? signal.right : signal.left;

    Voice::LoudnessMeter meter;
    meter.prepare (param.sampleRate);
    ReferenceMeter reference (param.stereo ? 2 : 1, (unsigned long) param.sampleRate);

    // Stepping by the meter's own block length makes each outer step end where the meter closes a
    // block; a tail shorter than one block is never fed.
    const auto blockLength = (size_t) meter.blockLengthSamples();
    int blocks = 0;
    int compared = 0;

    for (size_t start = 0; start + blockLength <= signal.left.size(); start += blockLength)
    {
        auto closed = false;

        for (size_t n = start; n < start + blockLength; ++n)
            closed = meter.process (signal.left[n], right[n], param.stereo);

        // process returns true on the sample that completes a block, so the last sample of each
        // step must return true.
        ASSERT_TRUE (closed);
        reference.add (param.stereo ? interleave (signal.left, right, start, blockLength)
                                    : std::vector<float> (signal.left.begin() + (long) start, signal.left.begin() + (long) (start + blockLength)));
        ++blocks;

        // The first three blocks must read -100 because four blocks are needed before there is any
        // momentary value.
        if (blocks < 4)
        {
            EXPECT_EQ (meter.momentaryLufs(), -100.0f);
            continue;
        }

        // The reference reads silence as minus infinity; the meter as -100.
        if (reference.momentary() > -90.0)
        {
            EXPECT_NEAR (meter.momentaryLufs(), reference.momentary(), 0.01) << "block " << blocks;
            ++compared;
        }

        // Until 30 blocks exist the short-term window is not full, and the meter reports its
        // momentary value there instead.
        if (blocks < 30)
        {
            EXPECT_EQ (meter.shortTermLufs(), meter.momentaryLufs());
        }
        else if (reference.shortTerm() > -90.0)
        {
            EXPECT_NEAR (meter.shortTermLufs(), reference.shortTerm(), 0.01) << "block " << blocks;
        }
    }

    // Requiring more than 100 compared blocks keeps the test from passing when every block falls
    // under -90 and nothing is checked.
    EXPECT_GT (compared, 100);
    // The 0.05 LU histogram bins and the gate taken from bin centres cost a few hundredths.
    EXPECT_NEAR (meter.integratedLufs(), reference.integrated(), 0.1);
}

INSTANTIATE_TEST_SUITE_P (Signals, LoudnessMeterAgainstReference, testing::ValuesIn (meterCases), caseName);

TEST (LoudnessMeter, IntegratedReadsTheCentreOfTheHistogramBinOfASteadyLevel)
{
    const auto rate = 48000.0;
    Voice::LoudnessMeter meter;
    meter.prepare (rate);

    // A 997 Hz sine in both channels, set to read -23.025 LUFS: mid-bin, so the onset cannot
    // spill into a neighbouring bin.
    const auto tone = sine (997.0, gainFromDb (-23.02), samplesIn (10.0, rate), rate);
    float momentary = -100.0f;
    int entries = 0;

    for (const auto x : tone)
    {
        if (meter.process (x, x, true))
        {
            if (meter.momentaryLufs() > -100.0f)
            {
                momentary = meter.momentaryLufs();
                ++entries;
                // Each non-silent momentary reading adds exactly one histogram entry; both counts
                // are scaled by 0.1 before the comparison.
                EXPECT_NEAR (meter.histogramEntries() * 0.1, entries * 0.1, 1.0e-9);
            }
        }
    }

    // Example: momentary -23.025 gives (46.975 / 0.05) = 939.5, truncated to bin 939, whose centre
    // is 939.5 * 0.05 - 70 = -23.025.
    const auto bin = (int) ((momentary + 70.0f) / 0.05f);
    EXPECT_FLOAT_EQ (meter.integratedLufs(), ((float) bin + 0.5f) * 0.05f - 70.0f);
    EXPECT_NEAR (meter.integratedLufs(), -23.0f, 0.05f);
    // The expected 97 entries are every block closed in the 10 s tone except the first three,
    // which still read -100.
    EXPECT_EQ (entries, 97);
}

TEST (LoudnessMeter, MonoCountsTheOneChannelOnceNotAsDualMono)
{
    const auto rate = 48000.0;
    const auto tone = sine (997.0, gainFromDb (-20.0), samplesIn (4.0, rate), rate);
    Voice::LoudnessMeter mono, stereo;
    mono.prepare (rate);
    stereo.prepare (rate);

    for (const auto x : tone)
    {
        // The 0.5 passed as the right sample must have no effect because stereo is false; only the
        // one channel is measured.
        mono.process (x, 0.5f, false);
        stereo.process (x, x, true);
    }

    ReferenceMeter reference (1, (unsigned long) rate);
    reference.add (tone);

    EXPECT_NEAR (mono.shortTermLufs(), reference.shortTerm(), 0.01);
    // Two equal channels sum to twice the power of one, which is 10 * log10(2), about 3.01 dB over
    // mono.
    EXPECT_NEAR (stereo.shortTermLufs() - mono.shortTermLufs(), 3.01f, 0.01f);
}

TEST (LoudnessMeter, RestartingTheIntegratedMeasurementKeepsMomentaryAndShortTerm)
{
    const auto rate = 44100.0;
    Voice::LoudnessMeter meter;
    meter.prepare (rate);

    for (const auto x : sine (500.0, gainFromDb (-10.0), samplesIn (2.0, rate), rate))
        meter.process (x, x, true);

    const auto shortTerm = meter.shortTermLufs();
    // restartIntegrated clears only the integrated reading and its histogram; short-term keeps its
    // value.
    meter.restartIntegrated();

    EXPECT_EQ (meter.integratedLufs(), -100.0f);
    EXPECT_EQ (meter.histogramEntries(), 0);
    EXPECT_EQ (meter.shortTermLufs(), shortTerm);

    // A full restart also returns the momentary and short-term readings to -100.
    meter.restart();
    EXPECT_EQ (meter.momentaryLufs(), -100.0f);
    EXPECT_EQ (meter.shortTermLufs(), -100.0f);
}
