#include "support/InputStages.h"

#include <gtest/gtest.h>

#include <array>

using namespace InputStages;

TEST (Clarify, NoiseIsNotCut)
{
    const std::vector<std::pair<const char*, Signal>> noises {
        { "white", noise (0.3f, samples (4.0), 1) },
        { "pink", pinkNoise (0.3f, samples (4.0), 2) },
    };

    for (const auto& [name, noise] : noises)
    {
        SCOPED_TRACE (name);
        auto clarify = preparedClarify (100.0f);
        auto largestCut = 0.0f;
        runStage (clarify, { noise, noise }, { 512 }, std::function<void (Voice::Clarify&, size_t)> (
            [&largestCut] (Voice::Clarify& stage, size_t) { largestCut = std::max (largestCut, stage.cutMeter()); }));

        EXPECT_EQ (largestCut, 0.0f);
    }
}

// Either the voice is too quiet to open the gate, or the amount is 0: no cut, and the bells
// leave the signal untouched.
TEST (Clarify, LeavesTheSignalAloneWhenGatedOrAtZero)
{
    const struct
    {
        const char* name;
        float peak, amount;
    } cases[] { { "voice at -70 dBFS", 3.0e-4f, 100.0f }, { "amount 0", 0.5f, 0.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto voice = harmonicTone (110.0, voiceEnvelope (20.0), c.peak, samples (3.0), fs);
        auto clarify = preparedClarify (c.amount);
        auto largestCut = 0.0f;
        const auto out = runStage (clarify, { voice }, { 512 }, std::function<void (Voice::Clarify&, size_t)> (
            [&largestCut] (Voice::Clarify& stage, size_t) { largestCut = std::max (largestCut, stage.cutMeter()); }));

        EXPECT_EQ (largestCut, 0.0f);
        EXPECT_EQ (out[0], voice);
    }
}

// A low voice with a strong 150-600 Hz region: no cut until 0.2 s of voice were heard, then
// each band is cut by up to 9 dB, which the spectrum of the output shows; the meter falls back
// to 0 once the voice has been gone for its hold time.
TEST (Clarify, CutsABoxyVoiceAndLetsGoAfterIt)
{
    const auto voiceLength = samples (3.0);
    const auto voice = harmonicTone (110.0, voiceEnvelope (20.0), 0.5f, voiceLength, fs);
    const auto in = concat ({ voice, silence (samples (0.6)) });

    auto clarify = preparedClarify (100.0f);
    std::vector<std::pair<size_t, float>> meter;
    std::array<float, 4> cutsWhileVoiced {};
    std::array<float, 4> cutsAfter {};

    const auto out = runStage (clarify, { in, in }, { 480 }, std::function<void (Voice::Clarify&, size_t)> (
        [&] (Voice::Clarify& stage, size_t done)
        {
            meter.emplace_back (done, stage.cutMeter());

            if (done == (size_t) voiceLength)
                cutsWhileVoiced = stage.viewCuts();

            if (done == in.size())
                cutsAfter = stage.viewCuts();
        }));

    const auto meterAt = [&meter] (double seconds)
    {
        for (const auto& [done, value] : meter)
            if (done >= (size_t) samples (seconds))
                return value;

        return -1.0f;
    };

    for (const auto& [done, value] : meter)
    {
        if (done < (size_t) samples (0.2))
        {
            ASSERT_EQ (value, 0.0f) << done;
        }
    }

    EXPECT_GT (meterAt (0.5), 0.5f);

    for (const auto cut : cutsWhileVoiced)
    {
        EXPECT_LE (cut, 9.0f);
        EXPECT_GT (cut, 5.0f);
    }

    // The harmonics near the four bands come out quieter; the presence region is untouched.
    std::vector<Signal> voiceOnly { Signal (out[0].begin(), out[0].begin() + voiceLength) };
    const Spectrum before (voice), after (voiceOnly[0]);

    for (const auto harmonic : { 4, 5, 6 })
        EXPECT_LT (after.levelDb (110.0 * harmonic) - before.levelDb (110.0 * harmonic), -5.0f) << harmonic;

    for (const auto harmonic : { 20, 25, 30, 35 })
        EXPECT_NEAR (after.levelDb (110.0 * harmonic) - before.levelDb (110.0 * harmonic), 0.0f, 0.3f) << harmonic;

    // The gate closes about 0.1 s after the voice as its 20 ms power falls 24 dB under the peak;
    // the meter holds 0.25 s more.
    EXPECT_GT (meterAt (3.0 + 0.3), 0.0f);
    EXPECT_EQ (meterAt (3.0 + 0.4), 0.0f);

    for (const auto cut : cutsAfter)
        EXPECT_EQ (cut, 0.0f);
}

// A band at or below 1.15 times the pitch holds the fundamental and is spared; from 1.6 times
// the pitch it is cut fully.
TEST (Clarify, HigherPitchSparesTheLowBands)
{
    const struct
    {
        double f0;
        std::array<bool, 4> cut;
    } cases[] {
        { 110.0, { true, true, true, true } },
        { 200.0, { false, true, true, true } },
        { 300.0, { false, false, true, true } },
        { 390.0, { false, false, false, true } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.f0);
        auto clarify = preparedClarify (100.0f);
        runStage (clarify, { harmonicTone (c.f0, voiceEnvelope (12.0), 0.5f, samples (3.0), fs) });
        const auto cuts = clarify.viewCuts();

        for (size_t band = 0; band < 4; ++band)
        {
            if (c.cut[band])
                EXPECT_GT (cuts[band], 0.3f) << band;
            else
                EXPECT_EQ (cuts[band], 0.0f) << band;
        }
    }
}

// Below the 9 dB limit the cut is proportional to the amount.
TEST (Clarify, AmountScalesTheCut)
{
    const auto voice = harmonicTone (110.0, voiceEnvelope (6.0), 0.5f, samples (4.0), fs);
    std::array<float, 4> cuts[2];

    for (const auto amount : { 0, 1 })
    {
        auto clarify = preparedClarify (amount == 0 ? 50.0f : 100.0f);
        runStage (clarify, { voice });
        cuts[amount] = clarify.viewCuts();
    }

    for (size_t band = 1; band < 4; ++band)
    {
        ASSERT_GT (cuts[1][band], 1.0f) << band;
        ASSERT_LT (cuts[1][band], 8.5f) << band;
        EXPECT_NEAR (cuts[0][band] / cuts[1][band], 0.5f, 0.01f) << band;
    }
}

// What the stage view draws of the cuts is what the bells do: a steady boxy voice, once its cuts
// have settled, comes out of the stage changed at each harmonic by the response the cuts give.
TEST (Clarify, CutResponseIsWhatTheBellsDo)
{
    constexpr double f0 = 110.0;
    const auto voice = harmonicTone (f0, voiceEnvelope (20.0), 0.5f, samples (6.0), fs);
    auto clarify = preparedClarify (100.0f);
    const auto out = runStage (clarify, { voice }, { 512 });
    const auto settled = clarify.viewCuts();
    const float cuts[4] { settled[0], settled[1], settled[2], settled[3] };
    EXPECT_GT (*std::max_element (std::begin (cuts), std::end (cuts)), 4.0f);

    const auto lastSecond = [] (const Signal& s) { return Signal (s.end() - samples (1.0), s.end()); };
    const auto in = lastSecond (voice), processed = lastSecond (out[0]);

    for (const auto harmonic : { 1, 2, 3, 4, 5, 6, 8, 10, 14, 20, 30 })
    {
        const auto f = f0 * harmonic;
        const auto measured = 20.0 * std::log10 (amplitudeAt (processed, f, fs) / amplitudeAt (in, f, fs));
        EXPECT_NEAR (measured, Voice::Clarify::cutResponseDb (cuts, f), 0.1) << f << " Hz";
    }

    // Exactly minus the cut at each centre with only that band cutting; nothing where none cuts.
    for (int band = 0; band < 4; ++band)
    {
        float one[4] {};
        one[band] = 6.5f;
        EXPECT_NEAR (Voice::Clarify::cutResponseDb (one, Voice::Clarify::bandCentres[band]), -6.5f, 1.0e-4f) << band;
    }

    const float none[4] {};
    EXPECT_EQ (Voice::Clarify::cutResponseDb (none, 250.0), 0.0f);
}
