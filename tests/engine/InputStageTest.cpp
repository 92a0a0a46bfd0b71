#include "support/TestProcessor.h"

#include "engine/input/Clarify.h"
#include "engine/input/ColourStage.h"
#include "engine/input/PitchTracker.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numeric>

namespace
{
constexpr double fs = 48000.0;
constexpr float railCeiling = 0.97723716f;
constexpr float railKnee = 0.87096351f;
constexpr double twoPi = juce::MathConstants<double>::twoPi;

using Signal = std::vector<float>;

Signal sine (double frequency, float amplitude, int length, double sampleRate = fs)
{
    Signal s ((size_t) length);

    for (int i = 0; i < length; ++i)
        s[(size_t) i] = amplitude * (float) std::sin (twoPi * frequency * i / sampleRate);

    return s;
}

Signal whiteNoise (float amplitude, int length, int seed = 1)
{
    juce::Random random (seed);
    Signal s ((size_t) length);

    for (auto& x : s)
        x = amplitude * (random.nextFloat() * 2.0f - 1.0f);

    return s;
}

// White noise through three one-pole sections whose sum falls at 3 dB per octave.
Signal pinkNoise (float amplitude, int length, int seed = 2)
{
    juce::Random random (seed);
    Signal s ((size_t) length);
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;

    for (auto& x : s)
    {
        const auto white = random.nextFloat() * 2.0f - 1.0f;
        b0 = 0.99765f * b0 + white * 0.0990460f;
        b1 = 0.96300f * b1 + white * 0.2965164f;
        b2 = 0.57000f * b2 + white * 1.0526913f;
        x = amplitude * 0.25f * (b0 + b1 + b2 + white * 0.1848f);
    }

    return s;
}

// A sung or spoken vowel stand-in: every harmonic of f0 up to 5 kHz, its amplitude given by an
// envelope of frequency, phases spread so the crest stays moderate. Scaled to the given peak.
Signal harmonicTone (double f0, const std::function<double (double)>& envelope, float peak, int length,
                     double sampleRate = fs)
{
    std::vector<double> sum ((size_t) length, 0.0);

    for (int k = 1; k * f0 < 5000.0; ++k)
    {
        const auto a = envelope (k * f0);
        const auto phase = 0.7 * k * k;

        for (int i = 0; i < length; ++i)
            sum[(size_t) i] += a * std::sin (twoPi * k * f0 * i / sampleRate + phase);
    }

    const auto largest = std::accumulate (sum.begin(), sum.end(), 0.0, [] (double m, double x) { return std::max (m, std::abs (x)); });
    Signal s ((size_t) length);

    for (size_t i = 0; i < s.size(); ++i)
        s[i] = (float) (sum[i] / largest * peak);

    return s;
}

// Falls at 12 dB per octave above 700 Hz; boost lifts 150-600 Hz on top.
std::function<double (double)> voiceEnvelope (double boostDb)
{
    return [boostDb] (double f)
    {
        auto a = f < 700.0 ? 1.0 : std::pow (700.0 / f, 2.0);

        if (f >= 150.0 && f <= 600.0)
            a *= std::pow (10.0, boostDb / 20.0);

        return a;
    };
}

// Noise in the voice band: white noise through a fourth-order 4 kHz low-pass.
Signal voiceBandNoise (float amplitude, int length, int seed)
{
    auto s = whiteNoise (amplitude, length, seed);
    Voice::Svf sections[2];

    for (auto& section : sections)
        section.setCoefficients (4000.0, fs, 1.0f / 0.7071f);

    for (auto& x : s)
        x = sections[1].lowPass (sections[0].lowPass (x));

    return s;
}

Signal silence (int length) { return Signal ((size_t) length, 0.0f); }

Signal concat (std::initializer_list<Signal> parts)
{
    Signal out;

    for (const auto& p : parts)
        out.insert (out.end(), p.begin(), p.end());

    return out;
}

float rms (const Signal& s, size_t from = 0, size_t to = SIZE_MAX)
{
    to = std::min (to, s.size());
    double sum = 0.0;

    for (auto i = from; i < to; ++i)
        sum += (double) s[i] * s[i];

    return (float) std::sqrt (sum / (double) (to - from));
}

float peakOf (const Signal& s)
{
    return std::accumulate (s.begin(), s.end(), 0.0f, [] (float m, float x) { return std::max (m, std::abs (x)); });
}

// Blackman-Harris windowed magnitude spectrum of the last 2^order samples, levels in dB; the
// level of a tone is the largest bin near its frequency.
class Spectrum
{
public:
    Spectrum (const Signal& s, int order = 15, double sampleRate = fs)
        : size (1 << order), rate (sampleRate)
    {
        juce::dsp::FFT fft (order);
        juce::dsp::WindowingFunction<float> window ((size_t) size, juce::dsp::WindowingFunction<float>::blackmanHarris, false);
        std::vector<float> data ((size_t) size * 2, 0.0f);
        std::copy (s.end() - size, s.end(), data.begin());
        window.multiplyWithWindowingTable (data.data(), (size_t) size);
        fft.performFrequencyOnlyForwardTransform (data.data());
        magnitudes.assign (data.begin(), data.begin() + size / 2);
    }

    float levelDb (double frequency) const
    {
        const auto centre = (int) std::lround (frequency * size / rate);
        auto largest = 0.0f;

        for (int bin = std::max (0, centre - 3); bin <= std::min (size / 2 - 1, centre + 3); ++bin)
            largest = std::max (largest, magnitudes[(size_t) bin]);

        return juce::Decibels::gainToDecibels (largest, -300.0f);
    }

private:
    int size;
    double rate;
    std::vector<float> magnitudes;
};

// Runs a mono or stereo signal through one stage in pieces of the given sizes (cycled);
// afterPiece sees the stage and the number of samples processed so far.
template <typename Stage>
std::vector<Signal> runStage (Stage& stage, const std::vector<Signal>& input, std::vector<int> pieceSizes = { 512 },
                              const std::function<void (Stage&, size_t)>& afterPiece = {})
{
    const auto channels = (int) input.size();
    const auto length = input[0].size();
    std::vector<Signal> output (input.size(), Signal (length));
    size_t start = 0;

    for (size_t piece = 0; start < length; ++piece)
    {
        const auto n = (int) std::min ((size_t) pieceSizes[piece % pieceSizes.size()], length - start);
        juce::AudioBuffer<float> buffer (channels, n);

        for (int c = 0; c < channels; ++c)
            std::copy_n (input[(size_t) c].begin() + (std::ptrdiff_t) start, n, buffer.getWritePointer (c));

        stage.process (buffer, channels, n);

        for (int c = 0; c < channels; ++c)
            std::copy_n (buffer.getReadPointer (c), n, output[(size_t) c].begin() + (std::ptrdiff_t) start);

        start += (size_t) n;

        if (afterPiece)
            afterPiece (stage, start);
    }

    return output;
}

Voice::ColourStage preparedColour (int colour, float drive, double sampleRate = fs, int blockSize = 512)
{
    Voice::ColourStage stage;
    stage.prepare (sampleRate, blockSize);
    stage.setParameters (colour, drive);
    stage.settle();
    return stage;
}

Voice::Clarify preparedClarify (float amount, double sampleRate = fs)
{
    Voice::Clarify clarify;
    clarify.prepare (sampleRate);
    clarify.setAmount (amount);
    return clarify;
}

int samples (double seconds, double sampleRate = fs)
{
    return (int) std::lround (seconds * sampleRate);
}

void setParameter (VoiceProcessor& processor, const char* id, float plain)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

// The application with every stage but the input stage switched off, so the chain is the input
// stage and the loudness stage's look-ahead.
std::unique_ptr<VoiceProcessor> inputStageOnly (double sampleRate = fs, int blockSize = 512)
{
    auto processor = makeProcessor (Builds::application, sampleRate, blockSize);

    for (const auto* id : { "deEsserOn", "expanderOn", "compressorOn", "eqOn", "limiterOn", "outputOn", "loudnessOn" })
        setParameter (*processor, id, 0.0f);

    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}

// Runs stereo input through the processor in blocks; beforeBlock may change parameters, which
// take effect at the next piece.
std::vector<Signal> runProcessor (VoiceProcessor& processor, const std::vector<Signal>& input, int blockSize,
                                  const std::function<void (int)>& beforeBlock = {})
{
    std::vector<Signal> output (2, Signal (input[0].size()));
    juce::MidiBuffer midi;

    for (size_t start = 0, block = 0; start < input[0].size(); start += (size_t) blockSize, ++block)
    {
        const auto n = (int) std::min ((size_t) blockSize, input[0].size() - start);
        juce::AudioBuffer<float> buffer (2, n);

        for (int c = 0; c < 2; ++c)
            std::copy_n (input[(size_t) c].begin() + (std::ptrdiff_t) start, n, buffer.getWritePointer (c));

        if (beforeBlock)
            beforeBlock ((int) block);

        processor.processBlock (buffer, midi);

        for (int c = 0; c < 2; ++c)
            std::copy_n (buffer.getReadPointer (c), n, output[(size_t) c].begin() + (std::ptrdiff_t) start);
    }

    return output;
}

// The lag (0..maxLag) at which the output best matches the input.
int bestLag (const Signal& in, const Signal& out, size_t from, int maxLag)
{
    auto best = 0;
    auto bestCorrelation = -1.0;

    for (int lag = 0; lag <= maxLag; ++lag)
    {
        double sum = 0.0;

        for (auto i = from; i < out.size(); ++i)
            sum += (double) out[i] * in[i - (size_t) lag];

        if (sum > bestCorrelation)
        {
            bestCorrelation = sum;
            best = lag;
        }
    }

    return best;
}
} // namespace

//==============================================================================
TEST (RailClip, PassesEverythingUpToTheKneeAndBendsTheRestBelowTheCeiling)
{
    for (int i = -1000; i <= 1000; ++i)
    {
        const auto x = railKnee * (float) i / 1000.0f;
        ASSERT_EQ (Voice::railClip (x), x) << x;
    }

    auto previous = railKnee;

    for (auto x = railKnee * 1.0001f; x < 100.0f; x *= 1.01f)
    {
        const auto y = Voice::railClip (x);
        ASSERT_GE (y, previous) << x;
        ASSERT_LE (y, railCeiling) << x;
        ASSERT_EQ (Voice::railClip (-x), -y) << x;
        previous = y;
    }

    // Continuous with unity slope at the knee, and close to the ceiling well above it.
    EXPECT_NEAR (Voice::railClip (railKnee + 1.0e-3f), railKnee + 1.0e-3f, 1.0e-5f);
    EXPECT_GT (Voice::railClip (2.0f), 0.975f);

    for (const auto x : { 1.0e30f, std::numeric_limits<float>::infinity() })
    {
        EXPECT_EQ (Voice::railClip (x), railCeiling);
        EXPECT_EQ (Voice::railClip (-x), -railCeiling);
    }

    EXPECT_EQ (Voice::railClip (std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

TEST (ColourStage, CurvesHaveUnitySlopeAtZeroAndTheirShape)
{
    const auto bias = std::tanh (0.3);

    for (auto x = -20.0; x <= 20.0; x += 0.001)
    {
        const auto tube = (std::tanh (x + 0.3) - bias) / (1.0 - bias * bias);
        ASSERT_NEAR (Voice::ColourStage::tubeCurve ((float) x), tube, 3.0e-7) << x;
        ASSERT_NEAR (Voice::ColourStage::solidCurve ((float) x), x / std::cbrt (1.0 + std::abs (x * x * x)), 1.0e-6) << x;
    }

    for (auto* curve : { &Voice::ColourStage::tubeCurve, &Voice::ColourStage::solidCurve })
    {
        EXPECT_EQ (curve (0.0f), 0.0f);
        EXPECT_NEAR (curve (1.0e-3f) / 1.0e-3f, 1.0f, 1.0e-3f);
    }

    // The tube curve is lopsided, the solid-state one symmetric.
    EXPECT_NEAR (Voice::ColourStage::solidCurve (-2.0f), -Voice::ColourStage::solidCurve (2.0f), 1.0e-7f);
    EXPECT_GT (std::abs (Voice::ColourStage::tubeCurve (-2.0f) + Voice::ColourStage::tubeCurve (2.0f)), 0.3f);
    EXPECT_NEAR (Voice::ColourStage::solidCurve (1.0e6f), 1.0f, 1.0e-6f);
}

TEST (ColourStage, NoSampleLeavesAboveTheRailCeiling)
{
    const auto length = samples (0.5);
    const std::vector<std::pair<const char*, Signal>> signals {
        { "full-scale sine", sine (200.0, 1.0f, length) },
        { "noise at +12 dBFS", whiteNoise (4.0f, length) },
        { "loud high sine", sine (15000.0, 2.0f, length) },
    };

    for (const auto colour : { 0, 1, 2 })
    {
        for (const auto drive : { 0.0f, 50.0f, 100.0f })
        {
            for (const auto& [name, signal] : signals)
            {
                SCOPED_TRACE (juce::String (name) + ", colour " + juce::String (colour) + ", drive " + juce::String (drive));
                auto stage = preparedColour (colour, drive);
                const auto out = runStage (stage, { signal, signal });
                EXPECT_LE (peakOf (out[0]), railCeiling);
                EXPECT_LE (peakOf (out[1]), railCeiling);
            }
        }
    }
}

// The four-lane curves against the one-value curves they stand in for: the tube curve's
// exponential and the bell depths are worked out in double precision, so they may differ by a
// rounding step, no more; the rail clip is the same to the bit.
TEST (ColourStage, FourLaneCurvesMatchTheOneValueCurves)
{
    const auto ulps = [] (float a, float b)
    {
        if (a == b || (std::isnan (a) && std::isnan (b)))
            return 0.0f;

        return std::abs (a - b) / std::max (std::numeric_limits<float>::min(), std::nextafter (std::abs (b), INFINITY) - std::abs (b));
    };
    std::vector<float> values;

    for (auto x = -40.0f; x <= 40.0f; x += 0.0007f)
        values.push_back (x);

    for (const auto x : { 0.0f, -0.0f, 1.0e-30f, -1.0e-30f, 1.0e6f, -1.0e6f, 1.0e30f, -1.0e30f, railKnee, -railKnee, INFINITY, -INFINITY })
        values.push_back (x);

    for (size_t i = 0; i + 4 <= values.size(); i += 4)
    {
        const auto x = Voice::FloatQuad::load (values.data() + i);
        float tube[4], solid[4], clipped[4];
        Voice::ColourStage::tubeCurves (x).store (tube);
        Voice::ColourStage::solidCurves (x).store (solid);
        Voice::ColourStage::railClips (x).store (clipped);

        for (size_t lane = 0; lane < 4; ++lane)
        {
            const auto v = values[i + lane];
            const auto expectedTube = Voice::ColourStage::tubeCurve (v);
            // Near its zero crossing the tube curve is a difference of nearly equal values.
            ASSERT_TRUE (tube[lane] == expectedTube || std::abs (tube[lane] - expectedTube) <= 1.2e-7f) << v;
            // The library's cbrtf is itself up to a step off; against the exact value on the same
            // float argument, ours is within a step.
            const auto cubed = 1.0f + std::abs (v * v * v);
            const auto exactSolid = (float) ((double) v / std::cbrt ((double) cubed));
            ASSERT_LE (ulps (solid[lane], exactSolid), 1.0f) << v;
            ASSERT_LE (ulps (solid[lane], Voice::ColourStage::solidCurve (v)), 2.0f) << v;
            ASSERT_EQ (clipped[lane], Voice::railClip (v)) << v;
        }
    }

    float nan[4];
    Voice::ColourStage::railClips (Voice::FloatQuad::all (std::numeric_limits<float>::quiet_NaN())).store (nan);
    EXPECT_EQ (nan[0], 0.0f);

    for (auto e = -1.0f; e <= 0.0f; e += 1.0e-5f)
    {
        float powers[4];
        Voice::powersOfTen (Voice::FloatQuad::all (e)).store (powers);
        ASSERT_LE (ulps (powers[0], std::pow (10.0f, e)), 1.0f) << e;
    }

    float one[4];
    Voice::powersOfTen (Voice::FloatQuad::all (0.0f)).store (one);
    EXPECT_EQ (one[0], 1.0f);
}

// The stage's own oversampler against the library's, with a curve between up and down: the
// same filters computed in the same order must give the same bits, in blocks of any size, with
// signal falling into the range where filter states are flushed to zero. (In mono the library
// runs its second stage's channel 1 on stale data; ours lets channel 1 follow channel 0, so mono
// is compared on its own.)
TEST (HalfBandOversampler, MatchesTheLibraryOversamplerBitForBit)
{
    const auto curve = [] (float x) { return std::tanh (3.0f * x) / 3.0f; };
    const struct
    {
        int size;
        float amplitude;
    } blocks[] { { 512, 0.9f }, { 1, 0.5f }, { 37, 0.7f }, { 300, 1.0e-3f }, { 512, 1.0e-9f },
                 { 64, 1.0e-9f }, { 200, 0.0f }, { 511, 2.0f }, { 128, 0.3f }, { 512, 0.3f } };

    for (const auto channels : { 2, 1 })
    {
        juce::dsp::Oversampling<float> library (2, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
        library.initProcessing (512);
        Voice::HalfBandOversampler own;
        EXPECT_EQ (own.prepare(), library.getLatencyInSamples());
        EXPECT_EQ (juce::roundToInt (library.getLatencyInSamples()), 4);
        juce::Random random (11);

        for (const auto& b : blocks)
        {
            SCOPED_TRACE (std::to_string (b.size) + " samples, " + std::to_string (channels) + " channels");
            juce::AudioBuffer<float> buffer (channels, b.size);

            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < b.size; ++i)
                    buffer.setSample (c, i, b.amplitude * (random.nextFloat() * 2.0f - 1.0f));

            juce::AudioBuffer<float> ownOut (channels, b.size);

            for (int i = 0; i < b.size; ++i)
            {
                const auto x0 = buffer.getSample (0, i);
                Voice::FloatQuad first, second;
                own.up (x0, channels > 1 ? buffer.getSample (1, i) : x0, first, second);
                float frames[8];
                first.store (frames);
                second.store (frames + 4);

                for (auto& x : frames)
                    x = curve (x);

                float y0, y1;
                own.down (Voice::FloatQuad::load (frames), Voice::FloatQuad::load (frames + 4), y0, y1);
                ownOut.setSample (0, i, y0);

                if (channels > 1)
                    ownOut.setSample (1, i, y1);
            }

            own.flushTinyStates();

            juce::dsp::AudioBlock<float> block (buffer);
            auto up = library.processSamplesUp (block);

            for (int c = 0; c < channels; ++c)
                for (int j = 0; j < (int) up.getNumSamples(); ++j)
                    up.setSample (c, j, curve (up.getSample (c, j)));

            library.processSamplesDown (block);

            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < b.size; ++i)
                    ASSERT_EQ (ownOut.getSample (c, i), buffer.getSample (c, i)) << "channel " << c << ", sample " << i;
        }
    }
}

// Clean with Clarify at 0 and the trim at unity: the input stage is a pure delay of L samples,
// whatever the drive, the piece sizes and the channel count.
TEST (InputStage, CleanIsTheInputDelayedByTheLatencyExactly)
{
    const auto length = samples (1.0);
    const Signal left = whiteNoise (railKnee, length, 3);
    const Signal right = sine (1234.0, railKnee, length);

    for (const auto channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        auto colour = preparedColour (0, 100.0f);
        auto clarify = preparedClarify (0.0f);
        const auto latency = colour.latencyInSamples();
        EXPECT_EQ (latency, 4);

        std::vector<Signal> input { left };

        if (channels == 2)
            input.push_back (right);

        const auto afterClarify = runStage (clarify, input, { 1, 7, 512, 300 });
        const auto out = runStage (colour, afterClarify, { 1, 7, 512, 300 });

        for (size_t c = 0; c < input.size(); ++c)
            for (size_t i = 0; i < out[c].size(); ++i)
                ASSERT_EQ (out[c][i], i < (size_t) latency ? 0.0f : input[c][i - (size_t) latency]) << i;
    }
}

TEST (ColourStage, QuietSignalKeepsItsLevelWhateverTheDrive)
{
    for (const auto colour : { 1, 2 })
    {
        for (const auto drive : { 0.0f, 50.0f, 100.0f })
        {
            for (const auto frequency : { 100.0, 1000.0, 8000.0 })
            {
                SCOPED_TRACE ("colour " + std::to_string (colour) + ", drive " + std::to_string (drive) + ", "
                              + std::to_string (frequency) + " Hz");
                auto stage = preparedColour (colour, drive);
                const auto in = sine (frequency, 0.01f, samples (0.5));
                const auto out = runStage (stage, { in });
                const auto settled = (size_t) samples (0.2);
                EXPECT_NEAR (juce::Decibels::gainToDecibels (rms (out[0], settled) / rms (in, settled)), 0.0f, 0.1f);
            }
        }
    }
}

// At full drive a -6 dBFS 200 Hz sine: the symmetric curve makes odd harmonics only, the
// biased tube curve a clear second harmonic.
TEST (ColourStage, FullDriveShowsEachColoursHarmonics)
{
    const auto in = sine (200.0, 0.5f, 65536);

    auto solid = preparedColour (2, 100.0f);
    const Spectrum solidSpectrum (runStage (solid, { in })[0]);
    const auto solidFundamental = solidSpectrum.levelDb (200.0);
    EXPECT_GT (solidSpectrum.levelDb (600.0) - solidFundamental, -20.0f);
    EXPECT_GT (solidSpectrum.levelDb (1000.0) - solidFundamental, -30.0f);

    for (const auto even : { 400.0, 800.0, 1200.0 })
        EXPECT_LT (solidSpectrum.levelDb (even) - solidFundamental, -100.0f) << even;

    auto tube = preparedColour (1, 100.0f);
    const Spectrum tubeSpectrum (runStage (tube, { in })[0]);
    const auto tubeFundamental = tubeSpectrum.levelDb (200.0);
    EXPECT_GT (tubeSpectrum.levelDb (400.0) - tubeFundamental, -30.0f);
    EXPECT_GT (tubeSpectrum.levelDb (800.0) - tubeFundamental, -40.0f);

    // The level the curves keep at low level does not hold here: full drive compresses.
    EXPECT_LT (tubeFundamental, Spectrum (in).levelDb (200.0));
}

// Clean to Tube mid-stream: the tube weight rises over 30 ms while the clean path falls, and
// the oversampler and the DC blocker start from silence, so there is no click, and once
// settled the output is what Tube gives from the start.
TEST (ColourStage, SwitchingCleanToTubeCrossfadesWithoutAClick)
{
    const auto in = sine (200.0, 0.25f, samples (1.0));
    const auto switchAt = (size_t) samples (0.3);

    auto switched = preparedColour (0, 50.0f);
    const auto out = runStage (switched, { in }, { 480 }, std::function<void (Voice::ColourStage&, size_t)> (
        [switchAt] (Voice::ColourStage& stage, size_t done) { stage.setParameters (done >= switchAt ? 1 : 0, 50.0f); }))[0];

    auto tubeAll = preparedColour (1, 50.0f);
    const auto reference = runStage (tubeAll, { in }, { 480 })[0];

    const auto largestStep = [] (const Signal& s, size_t from, size_t to)
    {
        auto step = 0.0f;

        for (auto i = from + 1; i < to; ++i)
            step = std::max (step, std::abs (s[i] - s[i - 1]));

        return step;
    };

    const auto steadyStep = largestStep (reference, (size_t) samples (0.1), switchAt);
    EXPECT_LT (largestStep (out, switchAt - 100, switchAt + (size_t) samples (0.05)), 1.1f * steadyStep);

    for (auto i = switchAt + (size_t) samples (0.4); i < out.size(); ++i)
        ASSERT_NEAR (out[i], reference[i], 1.0e-4f) << i;
}

// The stage carries all of its state across pieces: the piece sizes, also larger than the
// prepared block, leave the output unchanged (but for the oversampler flushing its tiniest
// filter states to zero at the end of each block).
TEST (InputStage, OutputDoesNotDependOnPieceSizes)
{
    const auto voice = harmonicTone (120.0, voiceEnvelope (12.0), 0.7f, samples (1.0));
    std::vector<Signal> outputs;

    for (const auto& sizes : std::vector<std::vector<int>> { { 512 }, { 1, 7, 100, 513, 2000 } })
    {
        auto clarify = preparedClarify (100.0f);
        auto colour = preparedColour (1, 70.0f);
        const auto afterClarify = runStage (clarify, { voice, voice }, sizes);
        const auto out = runStage (colour, afterClarify, sizes);
        outputs.push_back (afterClarify[0]);
        outputs.push_back (out[0]);
        EXPECT_EQ (out[0], out[1]);
    }

    EXPECT_EQ (outputs[0], outputs[2]);

    for (size_t i = 0; i < outputs[1].size(); ++i)
        ASSERT_NEAR (outputs[1][i], outputs[3][i], 1.0e-6f) << i;
}

TEST (InputStage, InputFarBeyondFullScaleDoesNotBreakIt)
{
    const auto length = samples (1.0);
    auto in = sine (1000.0, 0.01f, length);
    std::fill (in.begin() + 1000, in.begin() + 1512, 1.0e30f);

    for (const auto colour : { 0, 1, 2 })
    {
        SCOPED_TRACE (colour);
        auto clarify = preparedClarify (100.0f);
        auto stage = preparedColour (colour, 100.0f);
        const auto out = runStage (stage, runStage (clarify, { in, in }));

        EXPECT_TRUE (std::all_of (out[0].begin(), out[0].end(), [] (float x) { return std::isfinite (x); }));
        EXPECT_LE (peakOf (out[0]), railCeiling);

        const auto settled = (size_t) samples (0.7);
        EXPECT_NEAR (juce::Decibels::gainToDecibels (rms (out[0], settled) / rms (in, settled)), 0.0f, 0.1f);
    }
}

//==============================================================================
TEST (PitchTracker, SizesFollowTheSampleRate)
{
    struct Case
    {
        double rate;
        int decimation;
        double decimatedRate;
        int window, maxLag, minLag, ring, hop;
    };

    const Case cases[] {
        { 48000.0, 8, 6000.0, 180, 86, 15, 267, 60 },
        { 44100.0, 7, 6300.0, 189, 90, 15, 280, 63 },
        { 96000.0, 16, 6000.0, 180, 86, 15, 267, 60 },
        { 22050.0, 4, 5512.5, 165, 79, 13, 245, 55 },
        { 48000.0, 8, 6000.0, 180, 86, 15, 267, 60 },
    };

    // One tracker through every rate, with sound in between: the sizes change under it.
    Voice::PitchTracker tracker;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        tracker.prepare (c.rate);
        EXPECT_EQ (tracker.decimationFactor(), c.decimation);
        EXPECT_DOUBLE_EQ (tracker.decimatedSampleRate(), c.decimatedRate);
        EXPECT_EQ (tracker.windowLength(), c.window);
        EXPECT_EQ (tracker.longestLag(), c.maxLag);
        EXPECT_EQ (tracker.shortestLag(), c.minLag);
        EXPECT_EQ (tracker.ringLength(), c.ring);
        EXPECT_EQ (tracker.hopLength(), c.hop);
        EXPECT_FALSE (tracker.hasPitch());

        for (const auto x : sine (150.0, 0.5f, samples (0.2, c.rate), c.rate))
            tracker.process (x, true);

        EXPECT_TRUE (tracker.hasPitch());
    }
}

TEST (PitchTracker, FollowsAHarmonicToneWithinAFewCents)
{
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const auto f0 : { 75.0, 110.0, 165.0, 240.0, 390.0 })
        {
            SCOPED_TRACE (std::to_string (rate) + " Hz, f0 " + std::to_string (f0));
            Voice::PitchTracker tracker;
            tracker.prepare (rate);

            for (const auto x : harmonicTone (f0, voiceEnvelope (0.0), 0.5f, samples (1.0, rate), rate))
                tracker.process (x, true);

            ASSERT_TRUE (tracker.hasPitch());
            EXPECT_NEAR (1200.0 * std::log2 (tracker.pitchHz() / f0), 0.0, 5.0);
        }
    }
}

TEST (PitchTracker, TakesNoEstimateFromUnvoicedSamples)
{
    Voice::PitchTracker tracker;
    tracker.prepare (fs);

    for (const auto x : sine (150.0, 0.5f, samples (1.0)))
        tracker.process (x, false);

    EXPECT_FALSE (tracker.hasPitch());
}

//==============================================================================
TEST (Clarify, NoiseIsNotCut)
{
    const std::vector<std::pair<const char*, Signal>> noises {
        { "white", whiteNoise (0.3f, samples (4.0)) },
        { "pink", pinkNoise (0.3f, samples (4.0)) },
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
        const auto voice = harmonicTone (110.0, voiceEnvelope (20.0), c.peak, samples (3.0));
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
    const auto voice = harmonicTone (110.0, voiceEnvelope (20.0), 0.5f, voiceLength);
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
        runStage (clarify, { harmonicTone (c.f0, voiceEnvelope (12.0), 0.5f, samples (3.0)) });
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
    const auto voice = harmonicTone (110.0, voiceEnvelope (6.0), 0.5f, samples (4.0));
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

//==============================================================================
TEST (InputStage, ReportedLatencyIsTheOversamplerPlusTheLookAhead)
{
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const auto blockSize : { 1, 64, 512 })
        {
            const auto processor = makeProcessor (Builds::application, rate, blockSize);
            EXPECT_EQ (processor->getLatencySamples(), 36);
            EXPECT_EQ (processor->dryDelayLength, 36);
        }
    }
}

// Through the whole processor: with the input stage on, off, and switched back and forth while
// audio runs, the output is the input delayed by the reported latency. In Clean that holds
// sample for sample; with Tube the saturated path lines up at the same lag across the voice
// band (the oversampler's filters delay it by about 4.4 samples there, a little more near
// the top of the spectrum).
TEST (InputStage, LatencyIsTrueWithTheStageOnOffAndSwitching)
{
    const auto length = samples (1.5);
    const std::vector<Signal> in { whiteNoise (0.5f, length, 4), whiteNoise (0.5f, length, 5) };

    auto processor = inputStageOnly();
    const auto latency = (size_t) processor->getLatencySamples();
    ASSERT_EQ (latency, 36u);

    // On for 7 blocks, off for 7, and so on: each switch crossfades over 20 ms.
    const auto out = runProcessor (*processor, in, 480, [&processor] (int block)
                                   { setParameter (*processor, "inputOn", (block / 7) % 2 == 0 ? 1.0f : 0.0f); });

    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < out[c].size(); ++i)
            ASSERT_EQ (out[c][i], i < latency ? 0.0f : in[c][i - latency]) << "channel " << c << ", sample " << i;

    const std::vector<Signal> voiceBand { voiceBandNoise (0.5f, length, 6), voiceBandNoise (0.5f, length, 7) };

    for (const auto inputOn : { 1.0f, 0.0f })
    {
        SCOPED_TRACE (inputOn);
        auto tube = inputStageOnly();
        setParameter (*tube, "inputColour", 1.0f);
        setParameter (*tube, "inputDrive", 60.0f);
        setParameter (*tube, "inputOn", inputOn);
        tube->prepareToPlay (fs, 512);
        const auto tubeOut = runProcessor (*tube, voiceBand, 512);
        EXPECT_EQ (bestLag (voiceBand[0], tubeOut[0], (size_t) samples (0.2), 100), 36);
        EXPECT_EQ (bestLag (voiceBand[1], tubeOut[1], (size_t) samples (0.2), 100), 36);
    }
}

TEST (InputStage, TrimRampsOver50msThenScalesExactly)
{
    const auto length = samples (0.5);
    const std::vector<Signal> in { Signal ((size_t) length, 0.5f), Signal ((size_t) length, -0.25f) };
    auto processor = inputStageOnly();
    const auto latency = (size_t) processor->getLatencySamples();
    const auto changeAt = (size_t) samples (0.1);

    const auto out = runProcessor (*processor, in, 480, [&processor, changeAt] (int block)
                                   { setParameter (*processor, "inputTrim", (size_t) block * 480 >= changeAt ? -6.0f : 0.0f); });

    const auto gain = std::pow (10.0f, -6.0f * 0.05f);
    // The ramp lands on the gain at its last step.
    const auto rampEnd = changeAt + latency + (size_t) samples (0.05) - 1;

    for (size_t i = latency; i < out[0].size(); ++i)
    {
        if (i < changeAt + latency)
        {
            ASSERT_EQ (out[0][i], 0.5f) << i;
        }
        else if (i < rampEnd)
        {
            ASSERT_LT (out[0][i], out[0][i - 1]) << i;
            ASSERT_GT (out[0][i], 0.5f * gain) << i;
        }
        else
        {
            ASSERT_EQ (out[0][i], 0.5f * gain) << i;
            ASSERT_EQ (out[1][i], -0.25f * gain) << i;
        }
    }
}

