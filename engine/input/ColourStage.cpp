#include "engine/input/ColourStage.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Voice
{
namespace
{
constexpr double weightSeconds = 0.03;
constexpr double driveSeconds = 0.05;
// Corner of the DC blocker on the saturated path, Hz.
constexpr double dcBlockerFrequency = 8.0;
// Two 2x stages.
constexpr size_t oversamplingOrder = 2;
constexpr int oversamplingFactor = 4;

// The library's maximum-quality half-band IIR settings, per 2x stage: transition width and
// stop-band attenuation for the way up and the way down.
struct HalfBandSettings
{
    float widthUp, stopbandUp, widthDown, stopbandDown;
};

constexpr HalfBandSettings halfBandStages[oversamplingOrder] { { 0.05f, -90.0f, 0.06f, -75.0f },
                                                               { 0.10f, -80.0f, 0.12f, -65.0f } };

float flushedTiny (float x) noexcept
{
    return x < -1.0e-8f || x > 1.0e-8f ? x : 0.0f;
}

FloatQuad flushedTiny (FloatQuad q) noexcept
{
    float lanes[4];
    q.store (lanes);

    for (auto& x : lanes)
        x = flushedTiny (x);

    return FloatQuad::load (lanes);
}

struct Rail
{
    float knee, ceiling, width;
};

// -1.2 dBFS and -0.2 dBFS.
constexpr Rail railValues { 0.87096351f, 0.97723716f, 0.97723716f - 0.87096351f };

constexpr const Rail& rail() noexcept
{
    return railValues;
}

// tanh through one exponential: the library's tanhf is the larger part of the stage's cost at
// four times the sample rate; this form stays within about 1e-7 of it.
float fastTanh (float x) noexcept
{
    const auto t = 1.0f - 2.0f / (std::exp (2.0f * std::abs (x)) + 1.0f);
    return std::copysign (t, x);
}

struct TubeShape
{
    float tanhBias, scale;
};

const TubeShape& tubeShape() noexcept
{
    // The bias comes from the same tanh as the curve, so that the curve passes exactly through zero.
    static const TubeShape values = []
    {
        const auto bias = fastTanh (0.3f);
        return TubeShape { bias, 1.0f / (1.0f - bias * bias) };
    }();

    return values;
}

// The tube curve on four values, with the shape's constants passed in so that a loop loads them once.
inline FloatQuad tubeCurvesWith (FloatQuad x, TubeShape shape) noexcept
{
    const auto one = FloatQuad::all (1.0f);
    const auto two = FloatQuad::all (2.0f);
    const auto biased = x + FloatQuad::all (0.3f);
    const auto exponential = exponentials (two * FloatQuad::abs (biased));
    const auto t = FloatQuad::withSignOf (one - two / (exponential + one), biased);
    return (t - FloatQuad::all (shape.tanhBias)) * FloatQuad::all (shape.scale);
}

// Drive 0..100 % maps to -6..+18 dB into the curves.
float driveToGain (float drive) noexcept
{
    return std::pow (10.0f, 0.05f * (0.24f * drive - 6.0f));
}
} // namespace

bool HalfBandPaths::design (float transitionWidth, float stopbandDb, int directSections, int delayedSections)
{
    const auto structure = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionWidth, stopbandDb);

    // The delayed path starts with its pure one-sample delay, which the polyphase form takes
    // care of; its all-pass sections follow.
    const auto direct = structure.directPath.size();
    const auto delayedCount = juce::jmax (0, structure.delayedPath.size() - 1);

    if (direct != directSections || delayedCount != delayedSections)
        return false;

    for (int n = 0; n < maxSections; ++n)
    {
        const auto a = n < direct ? structure.directPath.getObjectPointer (n)->coefficients[0] : 0.0f;
        const auto b = n < delayedCount ? structure.delayedPath.getObjectPointer (n + 1)->coefficients[0] : 0.0f;
        alpha[n] = FloatQuad::of (a, a, b, b);
    }

    clear();
    return true;
}

void HalfBandPaths::clear() noexcept
{
    for (auto& s : state)
        s = FloatQuad::all (0.0f);
}

void HalfBandPaths::flushTinyStates() noexcept
{
    for (auto& s : state)
        s = flushedTiny (s);
}

float HalfBandOversampler::prepare()
{
    auto designed = true;
    // The section counts the processing is unrolled for.
    designed = upFirst.design (halfBandStages[0].widthUp, halfBandStages[0].stopbandUp, 4, 3) && designed;
    designed = downFirst.design (halfBandStages[0].widthDown, halfBandStages[0].stopbandDown, 3, 3) && designed;
    designed = upSecond.design (halfBandStages[1].widthUp, halfBandStages[1].stopbandUp, 3, 2) && designed;
    designed = downSecond.design (halfBandStages[1].widthDown, halfBandStages[1].stopbandDown, 2, 2) && designed;
    jassert (designed);
    juce::ignoreUnused (designed);
    reset();

    // The latency as the library states it for this very design.
    const juce::dsp::Oversampling<float> reference (2, oversamplingOrder, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR,
                                                    true, false);
    return reference.getLatencyInSamples();
}

void HalfBandOversampler::reset() noexcept
{
    for (auto* paths : { &upFirst, &upSecond, &downSecond, &downFirst })
        paths->clear();

    secondDelay = FloatQuad::all (0.0f);
    firstDelay = FloatQuad::all (0.0f);
}

void HalfBandOversampler::flushTinyStates() noexcept
{
    for (auto* paths : { &upFirst, &upSecond, &downSecond, &downFirst })
        paths->flushTinyStates();
}

float railClip (float x) noexcept
{
    const auto& r = rail();
    const auto magnitude = std::abs (x);

    if (magnitude <= r.knee)
        return x;

    // A NaN would otherwise leave the stage as it came.
    if (! (magnitude < std::numeric_limits<float>::infinity()))
        return x != x ? 0.0f : std::copysign (r.ceiling, x);

    return std::copysign (r.knee + r.width * std::tanh ((magnitude - r.knee) / r.width), x);
}

float ColourStage::tubeCurve (float x) noexcept
{
    const auto& shape = tubeShape();
    return (fastTanh (x + 0.3f) - shape.tanhBias) * shape.scale;
}

float ColourStage::solidCurve (float x) noexcept
{
    return x / std::cbrt (1.0f + std::abs (x * x * x));
}

namespace
{
// The rare lanes above the knee, one at a time. Kept out of line so that the loops calling
// railClipped keep their values in registers across the common path.
[[gnu::noinline]] FloatQuad railClippedEach (FloatQuad x) noexcept
{
    float lanes[4];
    x.store (lanes);

    for (auto& lane : lanes)
        lane = railClip (lane);

    return FloatQuad::load (lanes);
}

inline FloatQuad railClipped (FloatQuad x) noexcept
{
    return FloatQuad::allWithin (x, rail().knee) ? x : railClippedEach (x);
}
} // namespace

FloatQuad ColourStage::tubeCurves (FloatQuad x) noexcept
{
    return tubeCurvesWith (x, tubeShape());
}

FloatQuad ColourStage::solidCurves (FloatQuad x) noexcept
{
    const auto a = FloatQuad::all (1.0f) + FloatQuad::abs (x * x * x);
#if VOICE_FLOAT_QUAD_SSE
    // Cube roots of a >= 1: a first guess from the float's bits (a third of the exponent),
    // then two Halley steps in double precision (each cubes the relative error, from about 5 %
    // to below 1e-12), rounded once to float.
    const auto bits = _mm_cvtps_epi32 (_mm_mul_ps (_mm_cvtepi32_ps (_mm_castps_si128 (a.v)), _mm_set1_ps (1.0f / 3.0f)));
    const auto guess = _mm_castsi128_ps (_mm_add_epi32 (bits, _mm_set1_epi32 (0x2a5137a0)));

    const auto refine = [] (__m128d root, __m128d value)
    {
        for (int step = 0; step < 2; ++step)
        {
            const auto cube = _mm_mul_pd (_mm_mul_pd (root, root), root);
            root = _mm_div_pd (_mm_mul_pd (root, _mm_add_pd (cube, _mm_add_pd (value, value))),
                               _mm_add_pd (_mm_add_pd (cube, cube), value));
        }

        return _mm_cvtpd_ps (root);
    };

    const auto low = refine (_mm_cvtps_pd (guess), _mm_cvtps_pd (a.v));
    const auto high = refine (_mm_cvtps_pd (_mm_movehl_ps (guess, guess)), _mm_cvtps_pd (_mm_movehl_ps (a.v, a.v)));
    auto roots = _mm_movelh_ps (low, high);

    // The cube root of infinity is infinity (the steps would make it a NaN).
    const auto infinite = _mm_cmpeq_ps (a.v, _mm_set1_ps (std::numeric_limits<float>::infinity()));
    roots = _mm_or_ps (_mm_and_ps (infinite, a.v), _mm_andnot_ps (infinite, roots));
    return x / FloatQuad { roots };
#else
    float roots[4];
    a.store (roots);

    for (auto& r : roots)
        r = std::cbrt (r);

    return x / FloatQuad::load (roots);
#endif
}

FloatQuad ColourStage::railClips (FloatQuad x) noexcept
{
    return railClipped (x);
}

void ColourStage::prepare (double newSampleRate, int blockSize)
{
    sampleRate = newSampleRate;
    capacity = juce::jmax (1, blockSize);

    // Built once, before audio runs.
    juce::ignoreUnused (tubeShape());

    latency = juce::jlimit (0, maxLatency, juce::roundToInt (oversampler.prepare()));
    oversamplerReady = true;

    // What is in the delay lines belongs to the audio before this preparation.
    clearDelayLines();

    cleanBuffer.setSize (2, capacity, false, false, true);
    tubeWeights.assign ((size_t) capacity, 0.0f);
    solidWeights.assign ((size_t) capacity, 0.0f);
    driveGains.assign ((size_t) capacity, 0.0f);
    oversampled.assign (2 * (size_t) capacity, FloatQuad::all (0.0f));

    tubeWeight.reset (sampleRate, weightSeconds);
    solidWeight.reset (sampleRate, weightSeconds);
    drive.reset (sampleRate, driveSeconds);
    lastDrive = -1.0f;

    dcCoefficient = (float) std::exp (-juce::MathConstants<double>::twoPi * dcBlockerFrequency / sampleRate);
    oversampler.reset();
    std::fill (std::begin (dcIn), std::end (dcIn), 0.0f);
    std::fill (std::begin (dcOut), std::end (dcOut), 0.0f);
    saturating = false;
}

void ColourStage::reset() noexcept
{
    oversampler.reset();

    std::fill (std::begin (dcIn), std::end (dcIn), 0.0f);
    std::fill (std::begin (dcOut), std::end (dcOut), 0.0f);
    saturating = false;
}

void ColourStage::clearDelayLines() noexcept
{
    std::fill (&delayLines[0][0], &delayLines[0][0] + 2 * maxLatency, 0.0f);
    std::fill (std::begin (delayIndex), std::end (delayIndex), 0);
}

void ColourStage::setParameters (int colour, float driveAmount) noexcept
{
    tubeWeight.setTargetValue (colour == tube ? 1.0f : 0.0f);
    solidWeight.setTargetValue (colour == solidState ? 1.0f : 0.0f);
    drive.setTargetValue (driveAmount);
}

void ColourStage::settle() noexcept
{
    tubeWeight.setCurrentAndTargetValue (tubeWeight.getTargetValue());
    solidWeight.setCurrentAndTargetValue (solidWeight.getTargetValue());
    drive.setCurrentAndTargetValue (drive.getTargetValue());
}

void ColourStage::process (juce::AudioBuffer<float>& buffer, int channels, int numSamples) noexcept
{
    channels = juce::jmin (channels, buffer.getNumChannels(), 2);
    numSamples = juce::jmin (numSamples, buffer.getNumSamples());

    if (! oversamplerReady || channels <= 0 || numSamples <= 0)
        return;

    // The per-sample arrays and the oversampler hold one prepared block; longer input goes in turns.
    for (int start = 0; start < numSamples; start += capacity)
    {
        float* chunk[2] {};

        for (int c = 0; c < channels; ++c)
            chunk[c] = buffer.getWritePointer (c, start);

        processChunk (chunk, channels, juce::jmin (capacity, numSamples - start));
    }
}

void ColourStage::followInput (const juce::AudioBuffer<float>& buffer, int channels, int numSamples) noexcept
{
    channels = juce::jmin (channels, buffer.getNumChannels(), 2);
    numSamples = juce::jmin (numSamples, buffer.getNumSamples());

    if (latency == 0)
        return;

    for (int c = 0; c < channels; ++c)
    {
        const auto* samples = buffer.getReadPointer (c);
        auto& index = delayIndex[c];

        // Only the last L samples can ever come out again.
        for (int i = juce::jmax (0, numSamples - latency); i < numSamples; ++i)
        {
            delayLines[c][index] = samples[i];
            index = index + 1 == latency ? 0 : index + 1;
        }
    }
}

void ColourStage::processChunk (float* const* channelData, int channels, int numSamples) noexcept
{
    auto largestWeight = 0.0f;

    if (tubeWeight.isSmoothing() || solidWeight.isSmoothing() || drive.isSmoothing())
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto t = tubeWeight.getNextValue();
            const auto s = solidWeight.getNextValue();
            const auto d = drive.getNextValue();

            if (d != lastDrive)
            {
                lastDrive = d;
                lastDriveGain = driveToGain (d);
            }

            tubeWeights[(size_t) i] = t;
            solidWeights[(size_t) i] = s;
            driveGains[(size_t) i] = lastDriveGain;
            largestWeight = juce::jmax (largestWeight, t + s);
        }
    }
    else
    {
        // Settled: every sample has the targets.
        const auto t = tubeWeight.getTargetValue();
        const auto s = solidWeight.getTargetValue();
        const auto d = drive.getTargetValue();

        if (d != lastDrive)
        {
            lastDrive = d;
            lastDriveGain = driveToGain (d);
        }

        std::fill (tubeWeights.begin(), tubeWeights.begin() + numSamples, t);
        std::fill (solidWeights.begin(), solidWeights.begin() + numSamples, s);
        std::fill (driveGains.begin(), driveGains.begin() + numSamples, lastDriveGain);
        largestWeight = juce::jmax (largestWeight, t + s);
    }

    if (largestWeight <= 0.0f)
    {
        saturating = false;

        for (int c = 0; c < channels; ++c)
        {
            auto* samples = channelData[c];
            delayClean (samples, samples, c, numSamples);
            int i = 0;

            for (; i + 4 <= numSamples; i += 4)
                railClipped (FloatQuad::load (samples + i)).store (samples + i);

            for (; i < numSamples; ++i)
                samples[i] = railClip (samples[i]);
        }

        return;
    }

    if (! saturating)
    {
        oversampler.reset();
        std::fill (std::begin (dcIn), std::end (dcIn), 0.0f);
        std::fill (std::begin (dcOut), std::end (dcOut), 0.0f);
        saturating = true;
    }

    const auto stereo = channels > 1;
    const float* cleanPath[2] {};

    for (int c = 0; c < channels; ++c)
    {
        auto* delayed = cleanBuffer.getWritePointer (c);
        delayClean (channelData[c], delayed, c, numSamples);
        cleanPath[c] = delayed;
    }

    // In three passes, each a short loop with few values to keep: up, the curves, then down with
    // the DC blocker, the clean path and the rail. In mono, channel 1's oversampling filters
    // follow channel 0, ready should a second channel come. The filters work on a local copy,
    // which the compiler may keep in registers.
    auto filters = oversampler;
    auto* left = channelData[0];
    auto* right = stereo ? channelData[1] : nullptr;
    auto* fourTimes = oversampled.data();

    for (int i = 0; i < numSamples; ++i)
    {
        const auto x0 = left[i];
        filters.up (x0, stereo ? right[i] : x0, fourTimes[2 * i], fourTimes[2 * i + 1]);
    }

    const auto curve = tubeShape();

    for (int i = 0; i < numSamples; ++i)
    {
        const auto g = FloatQuad::all (driveGains[(size_t) i]);
        const auto tubeAmount = tubeWeights[(size_t) i];
        const auto solidAmount = solidWeights[(size_t) i];

        for (int half = 0; half < 2; ++half)
        {
            auto& q = fourTimes[2 * i + half];
            const auto x = g * q;
            auto y = FloatQuad::all (0.0f);

            if (tubeAmount > 0.0f)
                y = y + FloatQuad::all (tubeAmount) * tubeCurvesWith (x, curve);

            if (solidAmount > 0.0f)
                y = y + FloatQuad::all (solidAmount) * solidCurves (x);

            q = railClipped (y / g);
        }
    }

    // The DC blocker's history in lanes 0-1.
    const auto coefficient = FloatQuad::all (dcCoefficient);
    auto in = FloatQuad::of (dcIn[0], stereo ? dcIn[1] : dcIn[0], 0.0f, 0.0f);
    auto out = FloatQuad::of (dcOut[0], stereo ? dcOut[1] : dcOut[0], 0.0f, 0.0f);
    const auto* cleanLeft = cleanPath[0];
    const auto* cleanRight = stereo ? cleanPath[1] : cleanPath[0];

    for (int i = 0; i < numSamples; ++i)
    {
        const auto saturated = filters.down (fourTimes[2 * i], fourTimes[2 * i + 1]);
        const auto u = saturated - in + coefficient * out;
        in = saturated;
        out = u;
        const auto cleanWeight = FloatQuad::all (1.0f - tubeWeights[(size_t) i] - solidWeights[(size_t) i]);
        const auto y = railClipped (u + cleanWeight * FloatQuad::of (cleanLeft[i], cleanRight[i], 0.0f, 0.0f));
        left[i] = y.first();

        if (stereo)
            right[i] = y.second();
    }

    filters.flushTinyStates();
    oversampler = filters;

    float ins[4], outs[4];
    in.store (ins);
    out.store (outs);

    for (int c = 0; c < channels; ++c)
    {
        dcIn[c] = ins[c];
        dcOut[c] = outs[c];
    }

    // Absurd input (beyond the float range after the trim) must not leave the filters broken for good.
    if (! std::isfinite (outs[0]) || (stereo && ! std::isfinite (outs[1])))
        reset();
}

void ColourStage::delayClean (const float* input, float* output, int channel, int numSamples) noexcept
{
    if (latency == 0)
    {
        if (output != input)
            std::copy (input, input + numSamples, output);

        return;
    }

    auto* line = delayLines[channel];
    auto index = delayIndex[channel];

    if (numSamples < latency)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = input[i];
            output[i] = line[index];
            line[index] = x;
            index = index + 1 == latency ? 0 : index + 1;
        }

        delayIndex[channel] = index;
        return;
    }

    // The line's oldest sample is at the index. The last L inputs become the new line, oldest
    // first; the rest moves up by L (backwards, so the output may be the input).
    float newest[maxLatency];
    std::copy (input + numSamples - latency, input + numSamples, newest);
    std::copy_backward (input, input + numSamples - latency, output + numSamples);

    for (int i = 0; i < latency; ++i)
    {
        output[i] = line[index];
        index = index + 1 == latency ? 0 : index + 1;
    }

    std::copy (newest, newest + latency, line);
    delayIndex[channel] = 0;
}
} // namespace Voice
