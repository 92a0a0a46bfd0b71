/*
 * Checks the three-band equaliser at three levels: the ParametricBand shape values and pot tables,
 * the Svf and SvfPair cells with their retuning, and the whole Equaliser against measured and
 * predicted responses. Responses are measured either as a DFT of a 2^17-sample impulse response or
 * by projecting a steady sine onto sine and cosine. curveDb predicts them from the analogue
 * formulas, optionally warped by the bilinear map. PlainEqualiser restates the stage with
 * coefficients recomputed directly on every gliding sample, and the last test holds the real stage
 * to it. Every Equaliser built through makeEqualiser is prepared for its rate before its first
 * setParameters call.
 */
#include "engine/tone/Equaliser.h"
#include "engine/tone/ParametricBand.h"

#include "support/Run.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <vector>

namespace
{
using Band = Voice::Equaliser::Band;
using Settings = Voice::Equaliser::Settings;
using Voice::ParametricBand;

// The phase step per sample in the DFT and sine helpers is twoPi * f / fs.
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// Bands are braced as { frequency, bandwidth in octaves, gain in dB }, the order every case in
// this file uses. The high-pass defaults to off at 80 Hz, so most callers can leave both trailing
// arguments out.
Settings makeSettings (Band low, Band mid, Band high, bool highPass = false, float highPassFrequency = 80.0f)
{
    Settings settings;
    settings.bands[0] = low;
    settings.bands[1] = mid;
    settings.bands[2] = high;
    settings.highPass = highPass;
    settings.highPassFrequency = highPassFrequency;
    return settings;
}

// The neutral starting point is 0 dB at 100 Hz, 1 kHz and 8 kHz, one octave wide, with the
// high-pass off. Tests change single fields of this, so only the changed band shapes the sound.
Settings flat()
{
    return makeSettings ({ 100.0f, 1.0f, 0.0f }, { 1000.0f, 1.0f, 0.0f }, { 8000.0f, 1.0f, 0.0f });
}

// Prepares for the rate, then applies the settings. Tests that need a glide call setParameters
// again on the result.
Voice::Equaliser makeEqualiser (double sampleRate, const Settings& settings)
{
    Voice::Equaliser eq;
    eq.prepare (sampleRate);
    eq.setParameters (settings);
    return eq;
}

// Points are spaced evenly in log frequency with both ends included: 20 Hz to 20 kHz in 61 points
// steps by 1000^(1/60), about 1.122 per point, twenty per decade. count must be at least 2, since
// the exponent divides by count - 1.
std::vector<double> logFrequencies (double lowest, double highest, int count)
{
    std::vector<double> frequencies;

    for (int i = 0; i < count; ++i)
        frequencies.push_back (lowest * std::pow (highest / lowest, (double) i / (count - 1)));

    return frequencies;
}

// Gain in dB of the stage at each frequency, from the DFT of its impulse response.
std::vector<double> measuredResponseDb (Voice::Equaliser eq, double sampleRate, const std::vector<double>& frequencies)
{
    // 131072 samples is about 3 s at 44.1 kHz. The DFT below sees only this stretch, so the
    // impulse response of low settings such as a 16 Hz band or a 20 Hz high-pass has to have died
    // away within it.
    constexpr int length = 1 << 17;
    std::vector<float> impulseResponse ((size_t) length);

    // A unit impulse goes into both channels, and only the left output is kept.
    for (int i = 0; i < length; ++i)
    {
        auto left = i == 0 ? 1.0f : 0.0f;
        auto right = left;
        eq.process (left, right);
        impulseResponse[(size_t) i] = left;
    }

    std::vector<double> response;

    for (const auto f : frequencies)
    {
        // Evaluates the DTFT at f directly: the phasor is multiplied by e^(-j 2 pi f / fs) each
        // sample, so sum becomes the total of h[n] e^(-j 2 pi f n / fs). Unlike an FFT, this works
        // at any frequency, not only at bin centres.
        const auto step = std::polar (1.0, -twoPi * f / sampleRate);
        std::complex<double> phasor (1.0, 0.0), sum;

        for (const auto h : impulseResponse)
        {
            sum += (double) h * phasor;
            phasor *= step;
        }

        // Magnitude in dB; the phase is discarded.
        response.push_back (20.0 * std::log10 (std::abs (sum)));
    }

    return response;
}

// The response the EQ curve draws: the analogue high-pass and the three analogue bells at the
// frequency ratio f / band frequency. With a sample rate, the ratio is the one the stage's
// trapezoidal cells really see: tan (pi f / fs) / tan (pi fb / fs), fb limited to 0.45 fs.
double curveDb (const Settings& settings, double f, double sampleRate = 0.0)
{
    // Without a rate (0 or below) this is the plain ratio f / centre. With one it is the
    // bilinear-warped ratio, which is exactly 1 at the centre. At 44.1 kHz a centre of 22000 Hz is
    // first limited to 19845 Hz, the same limit BandAboveTheFilterLimitSitsAtTheLimit checks.
    const auto ratio = [&] (double centre) {
        if (sampleRate <= 0.0)
            return f / centre;

        const auto pi = juce::MathConstants<double>::pi;
        return std::tan (pi * f / sampleRate) / std::tan (pi * std::min (centre, 0.45 * sampleRate) / sampleRate);
    };

    auto sum = 0.0;

    if (settings.highPass)
    {
        // m / (1 + m) with m = ratio^4 is the squared magnitude of a second-order Butterworth
        // high-pass. At the cut-off, ratio 1 gives 1/2, which is -3.0103 dB; far below it, each
        // halving of f divides m by 16, which is 12 dB per octave.
        const auto m = std::pow (ratio (settings.highPassFrequency), 4.0);
        sum = 10.0 * std::log10 (m / (1.0 + m));
    }

    for (const auto& band : settings.bands)
    {
        // Each bell is a ratio of quadratics in r' = (1 - r^2) / r, which is 0 at the centre, so
        // the centre gain is 20 log10 (e0 / e1). For 12 dB over one octave, 2.752306 / 0.691348
        // gives 12.0 dB. Far from the centre r' grows and the term tends to 0 dB; at 0 dB gain e0
        // equals e1 and the term is exactly 0.
        const auto [e0, e1] = ParametricBand::shapeFor (band.gainDb, band.bandwidth);
        auto r = ratio (band.frequency);
        r = (1.0 - r * r) / r;
        sum += 10.0 * std::log10 ((r * r + (double) e0 * e0) / (r * r + (double) e1 * e1));
    }

    // The dB terms add because the high-pass and the bands run in series.
    return sum;
}

// Steady-state gain in dB of a sine through the stage, projected over the second half second.
double sineGainDb (Voice::Equaliser eq, double sampleRate, double frequency)
{
    // Runs one second at the rate and measures only the second half, so the start-up transient has
    // passed. Projecting onto cos and sin and taking 2 |sum| / N gives the output amplitude, which
    // is then divided by the input's 0.25. The band centres used here fit a whole number of cycles
    // into that half second at 48 kHz (50, 500 and 4000), so no partial cycle leaks in.
    const auto total = (int) sampleRate;
    const auto start = total / 2;
    double re = 0.0, im = 0.0;

    for (int i = 0; i < total; ++i)
    {
        const auto phase = twoPi * frequency * i / sampleRate;
        auto left = (float) (0.25 * std::sin (phase));
        auto right = left;
        eq.process (left, right);

        if (i >= start)
        {
            re += left * std::cos (phase);
            im += left * std::sin (phase);
        }
    }

    return juce::Decibels::gainToDecibels (2.0 * std::hypot (re, im) / (total - start) / 0.25);
}
} // namespace

// Reference pairs at fixed points; the +15 and -15 dB rows show that cutting swaps e0 and e1.
TEST (ParametricBand, ShapeForGivesTheModelsReferenceValues)
{
    struct Case
    {
        float gainDb, bandwidth;
        double e0, e1;
    };

    const Case cases[] {
        { 0.0f, 1.0f, 0.822007, 0.822007 },
        { 12.0f, 1.0f, 2.752306, 0.691348 },
        { 15.0f, 1.0f, 3.869044, 0.688024 },
        { -15.0f, 1.0f, 0.688024, 3.869044 },
        { 6.0f, 0.5f, 0.696543, 0.349098 },
        { 6.0f, 3.0f, 4.949062, 2.480407 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.gainDb << " dB, " << c.bandwidth << " octaves");
        const auto [e0, e1] = ParametricBand::shapeFor (c.gainDb, c.bandwidth);
        EXPECT_NEAR (e0, c.e0, 2.0e-6);
        EXPECT_NEAR (e1, c.e1, 2.0e-6);
    }

    // The centre gain that curveDb derives, 20 log10 (e0 / e1), must equal the requested 12 dB.
    const auto [e0, e1] = ParametricBand::shapeFor (12.0f, 1.0f);
    EXPECT_NEAR (20.0 * std::log10 (e0 / e1), 12.0, 0.0005);
}

// The gain pot table has 601 entries (0..600) and the bandwidth table 401 (0..400). The gain
// midpoint is exactly 0.5 and its two ends sit symmetrically about it, consistent with
// CutMirrorsBoost.
TEST (ParametricBand, TablesSpanBothPots)
{
    EXPECT_NEAR (ParametricBand::gainPotPosition (0), 0.0036576, 1.0e-7);
    EXPECT_EQ (ParametricBand::gainPotPosition (300), 0.5);
    EXPECT_NEAR (ParametricBand::gainPotPosition (600), 0.9963424, 1.0e-7);
    EXPECT_NEAR (ParametricBand::bandwidthPotPosition (0), 0.0, 1.0e-9);
    EXPECT_NEAR (ParametricBand::bandwidthPotPosition (400), 1.0, 1.0e-9);

    // Strictly increasing tables keep the interpolated pot position monotonic, so a larger setting
    // never maps to a smaller position.
    for (int i = 1; i <= 600; ++i)
        ASSERT_GT (ParametricBand::gainPotPosition (i), ParametricBand::gainPotPosition (i - 1)) << i;

    for (int i = 1; i <= 400; ++i)
        ASSERT_GT (ParametricBand::bandwidthPotPosition (i), ParametricBand::bandwidthPotPosition (i - 1)) << i;
}

TEST (ParametricBand, CutMirrorsBoost)
{
    for (const auto bandwidth : { 0.3f, 0.75f, 1.0f, 2.2f, 4.0f })
    {
        for (const auto gain : { 0.05f, 0.5f, 3.3f, 6.0f, 11.97f, 15.0f })
        {
            SCOPED_TRACE (testing::Message() << gain << " dB, " << bandwidth << " octaves");
            const auto [boost0, boost1] = ParametricBand::shapeFor (gain, bandwidth);
            const auto [cut0, cut1] = ParametricBand::shapeFor (-gain, bandwidth);
            // The tolerance is relative, one millionth of the expected value, close to float
            // precision.
            EXPECT_NEAR (cut0, boost1, 1.0e-6f * boost1);
            EXPECT_NEAR (cut1, boost0, 1.0e-6f * boost0);
        }
    }
}

// Out-of-range values act as the table ends: gain as plus or minus 15 dB, and bandwidth as the end
// widths the cases give, with 0 octaves included.
TEST (ParametricBand, SettingsOutsideTheTablesActAsTheNearestEnd)
{
    struct Case
    {
        float gainDb, bandwidth, sameAsGainDb, sameAsBandwidth;
    };

    const Case cases[] {
        { 20.0f, 1.0f, 15.0f, 1.0f },
        { -40.0f, 1.0f, -15.0f, 1.0f },
        { 6.0f, 0.1f, 6.0f, 0.30889971f },
        { 6.0f, 12.0f, 6.0f, 4.0862606f },
        { -20.0f, 0.0f, -15.0f, 0.30889971f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.gainDb << " dB, " << c.bandwidth << " octaves");
        const auto outside = ParametricBand::shapeFor (c.gainDb, c.bandwidth);
        const auto end = ParametricBand::shapeFor (c.sameAsGainDb, c.sameAsBandwidth);
        EXPECT_NEAR (outside.first, end.first, 1.0e-6f);
        EXPECT_NEAR (outside.second, end.second, 1.0e-6f);
    }
}

// Flat bands add exactly nothing, wherever they sit and however wide, also while they glide.
TEST (Equaliser, FlatSettingsPassBitExactly)
{
    struct Case
    {
        double sampleRate;
        Settings first, second;
    };

    // Extreme placements: bandwidths of 0 and 10 octaves and a band at 22 kHz. At sample 1000 the
    // settings switch to other frequencies and widths, so every band glides while staying at 0 dB.
    const Case cases[] {
        { 48000.0, flat(), flat() },
        { 44100.0,
          makeSettings ({ 16.0f, 0.3f, 0.0f }, { 160.0f, 4.0f, 0.0f }, { 22000.0f, 2.0f, 0.0f }),
          makeSettings ({ 500.0f, 4.0f, 0.0f }, { 6300.0f, 0.3f, 0.0f }, { 680.0f, 0.5f, 0.0f }, false, 300.0f) },
        { 96000.0,
          makeSettings ({ 40.0f, 10.0f, 0.0f }, { 3000.0f, 0.0f, 0.0f }, { 12000.0f, 1.0f, 0.0f }, false, 20.0f),
          makeSettings ({ 400.0f, 0.1f, 0.0f }, { 300.0f, 3.0f, 0.0f }, { 20000.0f, 4.0f, 0.0f }, false, 250.0f) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);
        auto eq = makeEqualiser (c.sampleRate, c.first);
        // A fixed seed makes a failure repeat at the same sample.
        juce::Random random (5);

        for (int i = 0; i < 20000; ++i)
        {
            if (i == 1000)
                eq.setParameters (c.second);

            const auto x = random.nextFloat() * 2.0f - 1.0f;
            auto left = x;
            // The right channel gets a scaled, inverted copy, so a stage that mixed or swapped its
            // channels would fail.
            auto right = -0.5f * x;
            eq.process (left, right);
            // Exact float equality is required. In PlainEqualiser's form, a band adds mix times
            // its band-pass output, and mix is e0 - e1 = 0 at 0 dB, so bit-exact output is
            // reachable.
            ASSERT_EQ (left, x) << i;
            ASSERT_EQ (right, -0.5f * x) << i;
        }
    }
}

TEST (Equaliser, SineAtBandCentreChangesByTheBandsGain)
{
    constexpr double rate = 48000.0;
    const float centres[] { 100.0f, 1000.0f, 8000.0f };

    for (int band = 0; band < 3; ++band)
    {
        for (const auto bandwidth : { 0.3f, 1.0f, 4.0f })
        {
            for (const auto gain : { -15.0f, -11.3f, -6.0f, -0.05f, 0.5f, 2.5f, 7.25f, 12.0f, 15.0f })
            {
                SCOPED_TRACE (testing::Message() << "band " << band << ", " << gain << " dB, " << bandwidth << " octaves");
                auto settings = flat();
                settings.bands[band] = { centres[band], bandwidth, gain };
                const auto eq = makeEqualiser (rate, settings);
                EXPECT_NEAR (sineGainDb (eq, rate, centres[band]), gain, 0.01);
            }
        }
    }
}

// Two bands at the same frequency and width with opposite gains have e0 and e1 swapped, so their
// bell terms are reciprocal. The cascade must then be 0 dB at all 61 test frequencies, not only at
// the centre.
TEST (Equaliser, EqualBoostAndCutAtOneFrequencyAreFlat)
{
    struct Case
    {
        double sampleRate;
        Settings settings;
    };

    const Case cases[] {
        { 48000.0, makeSettings ({ 300.0f, 1.0f, 9.0f }, { 300.0f, 1.0f, -9.0f }, { 8000.0f, 1.0f, 0.0f }) },
        { 48000.0, makeSettings ({ 100.0f, 1.0f, 0.0f }, { 2000.0f, 4.0f, 15.0f }, { 2000.0f, 4.0f, -15.0f }) },
        { 44100.0, makeSettings ({ 100.0f, 1.0f, 0.0f }, { 5000.0f, 0.3f, -6.0f }, { 5000.0f, 0.3f, 6.0f }) },
        { 44100.0, makeSettings ({ 40.0f, 2.0f, -12.5f }, { 40.0f, 2.0f, 12.5f }, { 8000.0f, 1.0f, 0.0f }) },
    };

    const auto frequencies = logFrequencies (20.0, 20000.0, 61);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);
        const auto response = measuredResponseDb (makeEqualiser (c.sampleRate, c.settings), c.sampleRate, frequencies);

        for (size_t i = 0; i < frequencies.size(); ++i)
            EXPECT_NEAR (response[i], 0.0, 0.01) << frequencies[i] << " Hz";
    }
}

TEST (Equaliser, HighPassIsThreeDecibelsDownAtItsFrequencyAndFallsTwelvePerOctave)
{
    for (const auto rate : { 44100.0, 48000.0 })
    {
        for (const auto cutoff : { 20.0, 80.0, 300.0 })
        {
            SCOPED_TRACE (testing::Message() << cutoff << " Hz at " << rate);
            auto settings = flat();
            settings.highPass = true;
            settings.highPassFrequency = (float) cutoff;

            const auto response = measuredResponseDb (makeEqualiser (rate, settings), rate,
                                                      { cutoff, cutoff / 8.0, cutoff / 16.0, cutoff * 8.0 });
            EXPECT_NEAR (response[0], -3.0103, 0.005);
            // response[1] - response[2] spans one octave, cutoff / 16 to cutoff / 8, deep in the
            // stopband. There the formula gives about 12.04 dB, within the 0.05 allowed. Three
            // octaves above the cut-off, the response must be back within 0.01 dB of flat.
            EXPECT_NEAR (response[1] - response[2], 12.0, 0.05);
            EXPECT_NEAR (response[3], 0.0, 0.01);
        }
    }
}

// Switched off, the high-pass is held cleared: switched on again it starts from silence and does
// not ring with what it last heard.
TEST (Equaliser, HighPassSwitchedOnAgainStartsFromSilence)
{
    // 0.1 s of a 30 Hz sine with the high-pass on fills its cells; the high-pass is then switched
    // off for another 0.1 s. In PlainEqualiser's model the switch fades over 20 ms (960 samples
    // here), and the cells are cleared once the fade has ended, well within those 4800 samples.
    constexpr double rate = 48000.0;
    auto settings = flat();
    settings.highPass = true;
    auto eq = makeEqualiser (rate, settings);

    for (int i = 0; i < 9600; ++i)
    {
        if (i == 4800)
        {
            settings.highPass = false;
            eq.setParameters (settings);
        }

        auto left = (float) std::sin (twoPi * 30.0 * i / rate);
        auto right = left;
        eq.process (left, right);
    }

    settings.highPass = true;
    eq.setParameters (settings);

    // Silence goes in while the high-pass fades back in, so any state left in the cells would show
    // up as non-zero output.
    for (int i = 0; i < 4800; ++i)
    {
        auto left = 0.0f, right = 0.0f;
        eq.process (left, right);
        ASSERT_EQ (left, 0.0f) << i;
        ASSERT_EQ (right, 0.0f) << i;
    }
}

// The band frequency glides linearly in octaves: halfway from 120 to 480 Hz it sits at 240 Hz.
TEST (Equaliser, BandFrequencyRampPassesTheGeometricMiddle)
{
    for (const auto rate : { 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        auto settings = flat();
        settings.bands[0].frequency = 120.0f;
        auto eq = makeEqualiser (rate, settings);
        settings.bands[0].frequency = 480.0f;
        eq.setParameters (settings);

        // steps matches the 50 ms ramp length that PlainEqualiser uses: 2400 samples at 48 kHz and
        // 4800 at 96 kHz.
        const auto steps = (int) std::floor (0.05 * rate);
        float left = 0.0f, right = 0.0f;

        for (int i = 0; i < steps / 2; ++i)
            eq.process (left, right);

        // Single-precision steps drift by about 1e-4 octave; the arithmetic middle would be 300 Hz.
        EXPECT_NEAR (eq.currentBandFrequency (0), 240.0f, 0.1f);

        for (int i = steps / 2; i < steps; ++i)
            eq.process (left, right);

        // After the full ramp the frequency must have reached its target.
        EXPECT_NEAR (eq.currentBandFrequency (0), 480.0f, 0.001f);
    }
}

TEST (Equaliser, BandAboveTheFilterLimitSitsAtTheLimit)
{
    constexpr double rate = 44100.0;
    auto settings = flat();
    // At 44.1 kHz, 0.45 fs is 19845 Hz, so a band set to 22000 Hz must run sample for sample like
    // one set to 19845 Hz.
    settings.bands[2] = { 22000.0f, 1.0f, 6.0f };
    auto atTop = makeEqualiser (rate, settings);
    settings.bands[2].frequency = 19845.0f;
    auto atLimit = makeEqualiser (rate, settings);

    juce::Random random (9);

    for (int i = 0; i < 4000; ++i)
    {
        const auto x = random.nextFloat() - 0.5f;
        float left[2] { x, x }, right[2] { x, x };
        atTop.process (left[0], right[0]);
        atLimit.process (left[1], right[1]);
        // Only the left outputs are compared; both channels of each stage carry the same input.
        ASSERT_EQ (left[0], left[1]) << i;
    }
}

// What the EQ curve draws against what the stage does. The stage is the analogue model seen through
// the bilinear map (exact at each centre and cut-off frequency): with the map applied, the curve
// formula predicts the measured response everywhere. The plain formula agrees in the voice's main
// range; towards Nyquist the two part by up to a few dB when a band sits high.
TEST (Equaliser, MeasuredResponseFollowsTheCurveFormula)
{
    struct Case
    {
        Settings settings;
        // False where a band lies beyond the filter limit: the curve draws it at the parameter's
        // frequency, the stage sits at 0.45 fs.
        bool drawnAgreesInTheMainRange;
    };

    const Case cases[] {
        { makeSettings ({ 120.0f, 1.0f, 6.0f }, { 2500.0f, 2.0f, -4.0f }, { 8000.0f, 1.5f, 5.0f }, true, 80.0f), true },
        { makeSettings ({ 40.0f, 0.5f, -12.0f }, { 700.0f, 0.3f, 15.0f }, { 4000.0f, 4.0f, -3.0f }, true, 300.0f), true },
        { makeSettings ({ 300.0f, 4.0f, -15.0f }, { 1500.0f, 1.0f, 9.0f }, { 12000.0f, 0.7f, -8.0f }), true },
        { makeSettings ({ 16.0f, 2.0f, 3.0f }, { 6300.0f, 0.5f, -10.0f }, { 22000.0f, 3.0f, 10.0f }, true, 20.0f), false },
    };

    const auto frequencies = logFrequencies (20.0, 20000.0, 91);

    for (const auto rate : { 44100.0, 48000.0 })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, high band at " << c.settings.bands[2].frequency);
            const auto response = measuredResponseDb (makeEqualiser (rate, c.settings), rate, frequencies);

            for (size_t i = 0; i < frequencies.size(); ++i)
            {
                const auto f = frequencies[i];
                // The warped formula must hold to 0.01 dB at all 91 points, up to 20 kHz.
                EXPECT_NEAR (response[i], curveDb (c.settings, f, rate), 0.01) << f << " Hz";

                // The plain formula is checked only up to rate / 50, which is 882 Hz at 44.1 kHz
                // and 960 Hz at 48 kHz, and with a looser 0.1 dB.
                if (c.drawnAgreesInTheMainRange && f <= rate / 50.0)
                {
                    EXPECT_NEAR (response[i], curveDb (c.settings, f), 0.1) << f << " Hz, as drawn";
                }
            }
        }
    }
}

// Through the whole processor: a mid boost of 6 dB lifts a sine at its centre by 6 dB, and the EQ
// reports no gain reduction.
TEST (Equaliser, MidBoostThroughTheChain)
{
    constexpr double rate = 48000.0;
    const auto processor = makeProcessor (Builds::application, rate, 480);
    // Every other stage is switched off, so the only gain between input and output is the EQ's.
    setSwitches (*processor, { "inputOn", "deEsserOn", "expanderOn", "compressorOn", "limiterOn" }, false);
    setPlain (*processor, "eqMidFrequency", 1000.0f);
    setPlain (*processor, "eqMidGain", 6.0f);

    // A second, of which the second half is measured.
    const auto output = run (*processor, both (sine (1000.0, 0.1f, 100 * 480, rate)), 480).left;

    // 100 blocks of 480 samples at 48 kHz make one second. The EQ's gain-reduction meter must read
    // exactly 0 even while it boosts by 6 dB.
    EXPECT_NEAR (juce::Decibels::gainToDecibels (amplitudeAt (output, 1000.0, rate) / 0.1), 6.0, 0.01);
    EXPECT_EQ (processor->takeMeterReadings().gainReduction[VoiceProcessor::eqStage], 0.0f);
}

// A parameter missing from a build reads as 0; frequencies of 0 must not turn the glides into NaN.
TEST (Equaliser, ZeroSettingsKeepTheOutputFinite)
{
    // With all frequencies at zero, a glide in log2 of frequency, as PlainEqualiser uses, would
    // start from log2 0, which is minus infinity, and interpolating to or from it gives NaN.
    // Switching to a boosted setting and straight back, before any sample is processed, sets
    // targets away from zero and back again.
    Settings zero;
    zero.bands[0] = zero.bands[1] = zero.bands[2] = { 0.0f, 0.0f, 0.0f };
    zero.highPass = true;
    zero.highPassFrequency = 0.0f;

    auto eq = makeEqualiser (48000.0, zero);
    auto boosted = flat();
    boosted.bands[1].gainDb = 9.0f;
    boosted.highPass = true;
    eq.setParameters (boosted);
    eq.setParameters (zero);
    juce::Random random (17);

    for (int i = 0; i < 4800; ++i)
    {
        auto left = random.nextFloat() - 0.5f, right = left;
        eq.process (left, right);
        ASSERT_TRUE (std::isfinite (left) && std::isfinite (right)) << i;
    }
}

namespace
{
// Distance in units in the last place between two floats of the same sign.
int ulpsApart (float a, float b)
{
    // Reads each float's bits as a signed integer. For floats of one sign, these integers step by
    // one per representable float, so their difference counts the floats between: 1.0f and the
    // next float above it are 1 apart.
    std::int32_t bits[2];
    std::memcpy (&bits[0], &a, sizeof (a));
    std::memcpy (&bits[1], &b, sizeof (b));
    return std::abs (bits[0] - bits[1]);
}

// The stage written out plainly: one Svf cell per channel and band, each recomputed with its library
// tangent on every sample a ramp moves.
struct PlainEqualiser
{
    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    double rate;
    // bands[b] holds one cell per channel. mix[b] is the weight the band-pass output is added
    // with; it is e0 - e1, so it is 0 at 0 dB.
    Voice::Svf highPass[2], bands[3][2];
    // The high-pass frequency glides multiplicatively and the band frequencies linearly in log2,
    // so both move in equal octave steps. highPassOn fades from 0 to 1 between the dry and the
    // filtered signal.
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> highPassFrequency;
    Ramp highPassOn, log2Frequency[3], bandwidth[3], gainDb[3];
    float mix[3] {};

    PlainEqualiser (double sampleRate, const Settings& settings) : rate (sampleRate)
    {
        // Current and target values start equal, so nothing glides until setTargets is called.
        // Coefficients are computed once here and afterwards only while a ramp moves.
        const auto steps = (int) std::floor (0.05 * sampleRate);
        highPassFrequency.reset (steps);
        highPassFrequency.setCurrentAndTargetValue (settings.highPassFrequency);
        highPassOn.reset ((int) std::floor (0.02 * sampleRate));
        highPassOn.setCurrentAndTargetValue (settings.highPass ? 1.0f : 0.0f);
        setHighPass();

        for (int b = 0; b < 3; ++b)
        {
            for (auto* ramp : { &log2Frequency[b], &bandwidth[b], &gainDb[b] })
                ramp->reset (steps);

            log2Frequency[b].setCurrentAndTargetValue (std::log2 (settings.bands[b].frequency));
            bandwidth[b].setCurrentAndTargetValue (settings.bands[b].bandwidth);
            gainDb[b].setCurrentAndTargetValue (settings.bands[b].gainDb);
            setBand (b);
        }
    }

    // New targets start from wherever each ramp is now, so a change in mid-glide continues from
    // the interrupted value.
    void setTargets (const Settings& settings)
    {
        highPassFrequency.setTargetValue (settings.highPassFrequency);
        highPassOn.setTargetValue (settings.highPass ? 1.0f : 0.0f);

        for (int b = 0; b < 3; ++b)
        {
            log2Frequency[b].setTargetValue (std::log2 (settings.bands[b].frequency));
            bandwidth[b].setTargetValue (settings.bands[b].bandwidth);
            gainDb[b].setTargetValue (settings.bands[b].gainDb);
        }
    }

    void setHighPass()
    {
        // Both channels share the coefficients, and the damping is the stage's fixed high-pass
        // constant.
        for (auto& cell : highPass)
            cell.setCoefficients (highPassFrequency.getCurrentValue(), rate, Voice::Equaliser::highPassDamping);
    }

    void setBand (int b)
    {
        // The cell is damped by e1, and its band-pass output is added with weight e0 - e1. The
        // frequency comes back from log2 through exp2.
        const auto [e0, e1] = ParametricBand::shapeFor (gainDb[b].getCurrentValue(), bandwidth[b].getCurrentValue());

        for (auto& cell : bands[b])
            cell.setCoefficients (std::exp2 (log2Frequency[b].getCurrentValue()), rate, e1);

        mix[b] = e0 - e1;
    }

    void process (float& left, float& right)
    {
        float* x[2] { &left, &right };

        // Once the fade-out has finished, the cells are cleared on every sample instead of being
        // run, so a later switch-on starts from silence.
        if (! highPassOn.isSmoothing() && highPassOn.getTargetValue() <= 0.0f)
        {
            highPass[0].clear();
            highPass[1].clear();
        }
        else
        {
            if (highPassFrequency.isSmoothing())
            {
                highPassFrequency.getNextValue();
                setHighPass();
            }

            // r crossfades: 0 leaves the input as it is, and 1 replaces it with the high-pass
            // output.
            const auto r = highPassOn.getNextValue();

            for (int c = 0; c < 2; ++c)
                *x[c] += (highPass[c].highPass (*x[c]) - *x[c]) * r;
        }

        for (int b = 0; b < 3; ++b)
        {
            // All three ramps advance together whenever any one moves; a ramp already at its
            // target just returns it. Coefficients are therefore recomputed on every sample of a
            // glide and at no other time.
            if (log2Frequency[b].isSmoothing() || bandwidth[b].isSmoothing() || gainDb[b].isSmoothing())
            {
                log2Frequency[b].getNextValue();
                bandwidth[b].getNextValue();
                gainDb[b].getNextValue();
                setBand (b);
            }

            // The bands run in series, each seeing the previous band's output.
            for (int c = 0; c < 2; ++c)
                *x[c] += mix[b] * bands[b][c].bandPass (*x[c]);
        }
    }
};
} // namespace

// Both lanes of the pair step exactly as a lone cell does.
TEST (SvfPair, EachLaneStepsExactlyAsASingleCell)
{
    juce::Random random (31);

    // Three tunings, from 80 Hz at 48 kHz to 20 kHz at 44.1 kHz, each with its own damping.
    for (const auto& [frequency, rate, damping] : { std::tuple { 80.0, 48000.0, 1.4142135f },
                                                    std::tuple { 2500.0, 44100.0, 0.3f },
                                                    std::tuple { 20000.0, 44100.0, 3.87f } })
    {
        Voice::Svf cells[2];
        Voice::SvfPair pair;

        for (auto& cell : cells)
            cell.setCoefficients (frequency, rate, damping);

        pair.setCoefficients (frequency, rate, damping);

        for (int i = 0; i < 5000; ++i)
        {
            // The lanes get different ranges (±0.5 and ±2), so a pair that mixed its lanes would
            // differ from the lone cells.
            const float x[2] { random.nextFloat() - 0.5f, 4.0f * random.nextFloat() - 2.0f };
            const auto lanes = pair.process (Voice::StereoLanes { x[0], x[1] });

            for (int c = 0; c < 2; ++c)
            {
                const auto single = cells[c].process (x[c]);
                // All four outputs must match bit for bit, not within a tolerance.
                ASSERT_EQ (lanes.lp[c], single.lp) << i;
                ASSERT_EQ (lanes.bp[c], single.bp) << i;
                ASSERT_EQ (lanes.hp[c], single.hp) << i;
                ASSERT_EQ (lanes.ap[c], single.ap) << i;
            }
        }
    }
}

// The retuning for glides replaces the library tangent; its coefficients may differ from the exact
// ones only by float rounding, from 1 Hz up to and beyond the 0.45 fs limit.
TEST (SvfPair, RetuneGivesTheExactCoefficientsWithinFloatRounding)
{
    for (const auto rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        Voice::SvfTuning tuning;
        tuning.prepare (rate);

        for (const auto damping : { 0.05f, 0.349098f, 1.0f, 1.4142135f, 3.869044f, 12.0f })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, k " << damping);

            // The frequency steps up geometrically by 0.07 % per step, from 1 Hz to 0.6 fs, so
            // points on both sides of the 0.45 fs limit are tested.
            for (auto frequency = 1.0; frequency < 0.6 * rate; frequency *= 1.0007)
            {
                Voice::Svf exact;
                Voice::SvfPair pair;
                exact.setCoefficients (frequency, rate, damping);
                pair.retune (frequency, tuning, damping);

                // The damping must pass through unchanged, and lane 1 must carry the same
                // coefficients as lane 0.
                ASSERT_EQ (pair.k[0], exact.k);
                ASSERT_LE (ulpsApart (pair.a1[0], exact.a1), 1) << frequency;
                ASSERT_LE (ulpsApart (pair.a2[0], exact.a2), 1) << frequency;
                ASSERT_LE (ulpsApart (pair.a3[0], exact.a3), 1) << frequency;
                ASSERT_EQ (pair.a1[1], pair.a1[0]);
            }
        }
    }
}

// shapeFor works the model over one common denominator; it must agree with the laws evaluated one
// by one, as they are written, to within float rounding.
TEST (ParametricBand, ShapeMatchesTheModelLawsWithinFloatRounding)
{
    // gainArm takes the gain pot position and bandwidthScale the bandwidth pot position. e0 uses 1
    // - c where e1 uses c, which is why cut and boost swap the pair.
    const auto gainArm = [] (double c) { return 4.99 / (50.0 * c + 2.1) * 2.81 + 1.0; };
    const auto bandwidthScale = [] (double e) {
        const auto a = 1.0 / (50.0 * e + 4.02) + 0.06779359430604982;
        const auto b = 49.9 * (1.0 / (50.0 * (1.0 - e) + 4.02) + 0.02004008016032064) + 1.0;
        return b * (0.01779359430604982 / a);
    };

    juce::Random random (37);

    for (int i = 0; i < 100000; ++i)
    {
        // Gains span ±20 dB and bandwidths 0 to 5 octaves, past both table ends, so the clamps are
        // exercised too. The first iteration is exactly 0 dB, which takes the exact-midpoint
        // branch.
        const auto gainDb = i == 0 ? 0.0f : 40.0f * random.nextFloat() - 20.0f;
        const auto bandwidth = 5.0f * random.nextFloat();

        // Table lookup with linear interpolation: d runs from 0 at -15 dB to 600 at +15 dB, 20
        // steps per dB, so 6 dB gives d = 420. gi stops at 599 so that gi + 1 stays inside the
        // table when d is 600.
        const auto d = std::clamp (((double) gainDb + 15.0) / 0.05, 0.0, 600.0);
        const auto gi = std::min ((int) d, 599);
        const auto c = gainDb == 0.0f ? 0.5
                                      : ParametricBand::gainPotPosition (gi)
                                            + (ParametricBand::gainPotPosition (gi + 1) - ParametricBand::gainPotPosition (gi)) * (d - gi);
        // The bandwidth pot uses the same scheme over its 400 steps.
        const auto w = std::clamp (((double) bandwidth - ParametricBand::minimumBandwidth) / ParametricBand::bandwidthSpan * 400.0, 0.0, 400.0);
        const auto bi = std::min ((int) w, 399);
        const auto e = ParametricBand::bandwidthPotPosition (bi)
                       + (ParametricBand::bandwidthPotPosition (bi + 1) - ParametricBand::bandwidthPotPosition (bi)) * (w - bi);

        const auto [e0, e1] = ParametricBand::shapeFor (gainDb, bandwidth);
        // The double-precision result, rounded to float, may differ from shapeFor by at most one
        // unit in the last place.
        ASSERT_LE (ulpsApart (e0, (float) (bandwidthScale (e) * gainArm (1.0 - c))), 1) << gainDb << " dB, " << bandwidth;
        ASSERT_LE (ulpsApart (e1, (float) (bandwidthScale (e) * gainArm (c))), 1) << gainDb << " dB, " << bandwidth;
    }
}

// The stage against the plain version while every setting glides, the high-pass fades in and out,
// and after the glides have settled. Only float rounding may part them.
TEST (Equaliser, MatchesThePlainStageWithinFloatRounding)
{
    const Settings settings[] {
        // The settings differ in every field, covering the high-pass on and off, a band above the
        // 44.1 kHz limit, and a last pair in which only the frequencies move.
        makeSettings ({ 120.0f, 1.0f, 4.0f }, { 2500.0f, 2.0f, -3.0f }, { 9000.0f, 1.5f, 5.0f }, true, 80.0f),
        makeSettings ({ 300.0f, 0.5f, -6.0f }, { 1000.0f, 3.0f, 8.0f }, { 22000.0f, 0.7f, -2.0f }, false, 200.0f),
        makeSettings ({ 16.0f, 4.0f, 15.0f }, { 6300.0f, 0.3f, -15.0f }, { 680.0f, 4.0f, 0.0f }, true, 300.0f),
        // Only the frequencies move from the one before.
        makeSettings ({ 400.0f, 4.0f, 15.0f }, { 160.0f, 0.3f, -15.0f }, { 14000.0f, 4.0f, 0.0f }, true, 30.0f),
    };

    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        auto eq = makeEqualiser (rate, settings[0]);
        PlainEqualiser plain (rate, settings[0]);
        juce::Random random (41);
        // change is 30 ms, shorter than the 50 ms glides, so each new setting interrupts the
        // previous glide.
        const auto change = (int) (0.03 * rate);

        for (int i = 0; i < (int) (0.5 * rate); ++i)
        {
            // New settings every 30 ms for the first 0.3 s, interrupting glides on the way.
            if (i % change == 0 && i < (int) (0.3 * rate))
            {
                // Indices run 1, 2, 3, 0, ... because both stages start at settings[0]. Ten
                // changes fit in the first 0.3 s, and the last 0.2 s lets every glide and fade
                // settle.
                const auto& next = settings[(size_t) (i / change + 1) % 4];
                eq.setParameters (next);
                plain.setTargets (next);
            }

            auto l = random.nextFloat() - 0.5f, r = 0.5f * random.nextFloat() - 0.25f;
            auto pl = l, pr = r;
            eq.process (l, r);
            plain.process (pl, pr);

            ASSERT_NEAR (l, pl, 2.0e-6f) << i;
            ASSERT_NEAR (r, pr, 2.0e-6f) << i;
        }
    }
}
