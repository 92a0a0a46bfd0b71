#include "engine/tone/DeEsser.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>

namespace Voice
{
namespace
{
constexpr double rampSeconds = 0.05;
// Averaging time of the top end's power.
constexpr double detectSeconds = 0.035;
// A frequency of 0 (a parameter missing from the build) would turn the multiplicative ramp into NaN.
constexpr float lowestFrequency = 1.0f;
// Floor of the measured power: silence reads as -120 dB.
constexpr float powerFloor = 1.0e-12f;

std::uint32_t bitsOf (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return bits;
}

float floatOf (std::uint32_t bits) noexcept
{
    float x;
    std::memcpy (&x, &bits, sizeof (x));
    return x;
}
} // namespace

// Tables for a logarithm and a power of two well inside float rounding (errors below 1e-10).
struct DeEsser::Tables
{
    static constexpr int logBits = 7;
    static constexpr int logSize = 1 << logBits;
    static constexpr int expSize = 64;

    // For mantissas in [1 + i/128, 1 + (i+1)/128): the reciprocal of the middle, and log2 of the
    // mantissa that reciprocal stands for.
    double reciprocal[logSize];
    double log2OfReciprocal[logSize];
    // 2^(j/64).
    double power[expSize];

    Tables() noexcept
    {
        for (int i = 0; i < logSize; ++i)
        {
            reciprocal[i] = 1.0 / (1.0 + (i + 0.5) / logSize);
            log2OfReciprocal[i] = -std::log2 (reciprocal[i]);
        }

        for (int j = 0; j < expSize; ++j)
            power[j] = std::exp2 (j / (double) expSize);
    }
};

namespace
{
using Tables = DeEsser::Tables;

const Tables& tables() noexcept
{
    static const Tables instance;
    return instance;
}

// log2 of a positive, finite, normal float: the mantissa's nearest table entry, and the series of
// log2 (1 + r) for the small rest |r| < 1/256.
double log2Of (const Tables& t, float x) noexcept
{
    const auto bits = bitsOf (x);
    const auto exponent = (int) (bits >> 23) - 127;
    const auto i = (bits >> (23 - Tables::logBits)) & (Tables::logSize - 1);
    const auto m = (double) floatOf ((bits & 0x7fffffu) | 0x3f800000u);
    const auto r = m * t.reciprocal[i] - 1.0;

    constexpr double c = 1.4426950408889634; // 1 / ln 2
    return (exponent + t.log2OfReciprocal[i]) + r * (c + r * (c / -2.0 + r * (c / 3.0 + r * (c / -4.0))));
}

// 2^y for -16 < y <= 0: 64ths of an octave from the table and the exponent, the rest
// (|u| < 0.0055) from the series of e^u.
double exp2Of (const Tables& t, double y) noexcept
{
    constexpr double shifter = 6755399441055744.0; // 1.5 × 2^52: adding it rounds to an integer
    const auto sixtyFourths = y * Tables::expSize;
    const auto whole = (sixtyFourths + shifter) - shifter;
    const auto u = (sixtyFourths - whole) * (0.6931471805599453 / Tables::expSize);

    // Offset by 16 octaves so that the split into octave and step works on a positive number.
    const auto n = (unsigned) ((int) whole + 16 * Tables::expSize);
    const auto octave = (int) (n / Tables::expSize) - 16;

    std::uint64_t bits;
    std::memcpy (&bits, &t.power[n % Tables::expSize], sizeof (bits));
    bits += (std::uint64_t) (std::int64_t) octave << 52;
    double step;
    std::memcpy (&step, &bits, sizeof (step));
    return step + step * (u * (1.0 + u * (0.5 + u * (1.0 / 6.0 + u * (1.0 / 24.0)))));
}

inline DeEsser::Cut cutOf (const Tables& t, float power, float threshold) noexcept
{
    constexpr double decibelsPerOctave = 3.0102999566398120; // 10 log10 2
    const auto floored = std::max (powerFloor, power);
    const auto levelDb = floored < std::numeric_limits<float>::infinity() ? log2Of (t, floored) * decibelsPerOctave
                                                                           : (double) floored;
    auto reduction = (levelDb - (double) threshold) * (double) DeEsser::reductionSlope;
    reduction = reduction < (double) DeEsser::maximumReductionDb ? reduction : (double) DeEsser::maximumReductionDb;
    reduction = reduction > 0.0 ? reduction : 0.0;

    // 10^(-0.05 r) = 2^(-0.05 log2 (10) r)
    return { (float) reduction, (float) exp2Of (t, -0.16609640474436813 * reduction) };
}

using DoublePair = double __attribute__ ((vector_size (16)));

// cutOf for two powers at once, each lane with exactly cutOf's arithmetic. Both powers must be
// finite and at least the power floor.
inline void cutsOf (const Tables& t, float power0, float power1, float threshold, DeEsser::Cut& cut0, DeEsser::Cut& cut1) noexcept
{
    constexpr double decibelsPerOctave = 3.0102999566398120;
    constexpr double c = 1.4426950408889634;
    const auto bits0 = bitsOf (power0), bits1 = bitsOf (power1);
    const auto i0 = (bits0 >> (23 - Tables::logBits)) & (Tables::logSize - 1);
    const auto i1 = (bits1 >> (23 - Tables::logBits)) & (Tables::logSize - 1);
    const DoublePair exponent { (double) ((int) (bits0 >> 23) - 127), (double) ((int) (bits1 >> 23) - 127) };
    const DoublePair m { (double) floatOf ((bits0 & 0x7fffffu) | 0x3f800000u), (double) floatOf ((bits1 & 0x7fffffu) | 0x3f800000u) };
    const DoublePair reciprocal { t.reciprocal[i0], t.reciprocal[i1] };
    const DoublePair log2OfReciprocal { t.log2OfReciprocal[i0], t.log2OfReciprocal[i1] };
    const auto r = m * reciprocal - 1.0;
    const auto log2 = (exponent + log2OfReciprocal) + r * (c + r * (c / -2.0 + r * (c / 3.0 + r * (c / -4.0))));
    const auto levelDb = log2 * decibelsPerOctave;

    auto reduction = (levelDb - (double) threshold) * (double) DeEsser::reductionSlope;
    const auto most = (double) DeEsser::maximumReductionDb;
    reduction = reduction < most ? reduction : DoublePair { most, most };
    reduction = reduction > 0.0 ? reduction : DoublePair { 0.0, 0.0 };

    constexpr double shifter = 6755399441055744.0;
    const auto sixtyFourths = (-0.16609640474436813 * reduction) * (double) Tables::expSize;
    const auto whole = (sixtyFourths + shifter) - shifter;
    const auto u = (sixtyFourths - whole) * (0.6931471805599453 / Tables::expSize);
    DoublePair step;

    for (int lane = 0; lane < 2; ++lane)
    {
        const auto n = (unsigned) ((int) whole[lane] + 16 * Tables::expSize);
        const auto octave = (int) (n / Tables::expSize) - 16;
        std::uint64_t bits;
        std::memcpy (&bits, &t.power[n % Tables::expSize], sizeof (bits));
        bits += (std::uint64_t) (std::int64_t) octave << 52;
        std::memcpy (&step[lane], &bits, sizeof (bits));
    }

    const auto gain = step + step * (u * (1.0 + u * (0.5 + u * (1.0 / 6.0 + u * (1.0 / 24.0)))));
    cut0 = { (float) reduction[0], (float) gain[0] };
    cut1 = { (float) reduction[1], (float) gain[1] };
}
} // namespace

// The tables are built with the first de-esser, not on the audio thread.
DeEsser::DeEsser() : gainTables (&tables()) {}

void DeEsser::prepare (double sampleRate)
{
    rate = sampleRate;
    tuning.prepare (sampleRate);
    detectCoefficient = (float) std::exp (-1.0 / (detectSeconds * sampleRate));
    splitFrequency.reset (sampleRate, rampSeconds);
    thresholdPower = powerAtThreshold (thresholdDb);
    reset();
    ready = false;
}

void DeEsser::reset() noexcept
{
    split.clear();
    level = StereoLanes {};
}

void DeEsser::setSplit (float frequency) noexcept
{
    split.setCoefficients (frequency, rate, splitDamping);
}

void DeEsser::setParameters (float frequency, float newThresholdDb) noexcept
{
    const auto f = std::fmax (frequency, lowestFrequency);

    if (! (newThresholdDb == thresholdDb))
        thresholdPower = powerAtThreshold (newThresholdDb);

    thresholdDb = newThresholdDb;

    if (! ready)
    {
        splitFrequency.setCurrentAndTargetValue (f);
        setSplit (f);
        ready = true;
    }

    splitFrequency.setTargetValue (f);
}

void DeEsser::stepGlide() noexcept
{
    const auto f = splitFrequency.getNextValue();

    // The last step of a glide lands on the coefficients a settled filter would have.
    if (splitFrequency.isSmoothing())
        split.retune (f, tuning, splitDamping);
    else
        setSplit (f);
}

float DeEsser::process (float& left, float& right, float& bandLeft, float& bandRight) noexcept
{
    return processPair (left, right, bandLeft, bandRight);
}

forcedinline float DeEsser::processPair (float& left, float& right, float& bandLeft, float& bandRight) noexcept
{
    if (splitFrequency.isSmoothing())
        stepGlide();

    const StereoLanes x { left, right };
    const auto band = x - split.lowPass (x);
    bandLeft = band[0];
    bandRight = band[1];

    const auto power = band * band;
    level = power + (level - power) * detectCoefficient;

    // Below the threshold the law gives exactly 0: a comparison of powers says so without a logarithm.
    const auto louder = std::max (powerFloor, std::max (level[0], level[1]));

    if (! (louder > thresholdPower))
        return 0.0f;

    const auto cut = cutOf (*gainTables, louder, thresholdDb);

    if (cut.reductionDb > 0.0f)
    {
        const auto y = x - (1.0f - cut.gain) * band;
        left = y[0];
        right = y[1];
    }

    return cut.reductionDb;
}

float DeEsser::currentSplitFrequency() const noexcept
{
    return std::fmin (splitFrequency.getCurrentValue(), (float) (0.45 * rate));
}

float DeEsser::responseDb (double frequency, double splitFrequency, float reductionDb) noexcept
{
    const auto gain = std::pow (10.0f, -0.05f * reductionDb);
    const auto r = (float) (frequency / splitFrequency);
    const auto lowPass = 1.0f / std::complex<float> (1.0f - r * r, r * splitDamping);
    return 20.0f * std::log10 (std::max (std::abs (gain + (1.0f - gain) * lowPass), 1.0e-4f));
}

float DeEsser::reductionByLaw (float power, float threshold) noexcept
{
    const auto levelDb = 10.0f * std::log10 (std::max (powerFloor, power));
    return std::min (maximumReductionDb, std::max (0.0f, levelDb - threshold) * reductionSlope);
}

float DeEsser::powerAtThreshold (float threshold) noexcept
{
    constexpr auto infinityBits = 0x7f800000u;
    const auto reducesAt = [threshold] (std::uint32_t bits) { return reductionByLaw (floatOf (bits), threshold) > 0.0f; };

    if (reducesAt (0))
        return -1.0f;

    if (! reducesAt (infinityBits))
        return std::numeric_limits<float>::infinity();

    // The law rises with the power, so the powers that reduce are those above one boundary; found
    // from the threshold's power by widening steps, then halving. It usually takes two evaluations.
    std::uint32_t quiet = 0, loud = infinityBits;
    const auto estimate = std::min (bitsOf ((float) std::pow (10.0, 0.1 * (double) threshold)), infinityBits);

    if (reducesAt (estimate))
    {
        loud = estimate;

        for (std::uint32_t step = 1; step < loud - quiet; step *= 2)
        {
            if (! reducesAt (loud - step))
            {
                quiet = loud - step;
                break;
            }

            loud -= step;
        }
    }
    else
    {
        quiet = estimate;

        for (std::uint32_t step = 1; step < loud - quiet; step *= 2)
        {
            if (reducesAt (quiet + step))
            {
                loud = quiet + step;
                break;
            }

            quiet += step;
        }
    }

    while (loud - quiet > 1)
    {
        const auto middle = quiet + (loud - quiet) / 2;

        if (reducesAt (middle))
            loud = middle;
        else
            quiet = middle;
    }

    return floatOf (quiet);
}

DeEsser::Cut DeEsser::cutFor (float power, float threshold) noexcept
{
    return cutOf (tables(), power, threshold);
}

float DeEsser::processBlock (float* left, float* right, float* bandLeft, float* bandRight, int numSamples) noexcept
{
    auto largest = 0.0f;
    int i = 0;

    for (; i < numSamples && splitFrequency.isSmoothing(); ++i)
        largest = std::max (largest, processPair (left[i], right[i], bandLeft[i], bandRight[i]));

    // Settled. The split and the detector depend only on the input, so they run over a stretch
    // first; the cuts, which depend only on the detector, are then worked out side by side instead
    // of each waiting for the filter. The states live in locals the buffers cannot alias.
    constexpr int stretch = 64;
    float louder[stretch];
    auto filter = split;
    auto detector = level;
    const auto coefficient = detectCoefficient;
    const auto reducesAbove = thresholdPower;
    const auto threshold = thresholdDb;
    const auto& t = *gainTables;

    while (i < numSamples)
    {
        const auto n = std::min (stretch, numSamples - i);
        auto* l = left + i;
        auto* r = right + i;
        auto* bl = bandLeft + i;
        auto* br = bandRight + i;

        for (int j = 0; j < n; ++j)
        {
            const StereoLanes x { l[j], r[j] };
            const auto band = x - filter.lowPass (x);
            bl[j] = band[0];
            br[j] = band[1];
            const auto power = band * band;
            detector = power + (detector - power) * coefficient;
            louder[j] = std::max (powerFloor, std::max (detector[0], detector[1]));
        }

        const auto apply = [&] (int j, Cut cut)
        {
            if (cut.reductionDb > 0.0f)
            {
                const auto share = 1.0f - cut.gain;
                l[j] = l[j] - share * bl[j];
                r[j] = r[j] - share * br[j];
            }

            largest = std::max (largest, cut.reductionDb);
        };

        // Below the threshold the reduction is 0 and the pair passes untouched.
        const auto reduces = [&] (int j) { return louder[j] > reducesAbove; };
        constexpr auto infinity = std::numeric_limits<float>::infinity();
        int j = 0;

        for (; j + 1 < n; j += 2)
        {
            if (reduces (j) && reduces (j + 1) && louder[j] < infinity && louder[j + 1] < infinity)
            {
                Cut first, second;
                cutsOf (t, louder[j], louder[j + 1], threshold, first, second);
                apply (j, first);
                apply (j + 1, second);
            }
            else
            {
                for (const auto k : { j, j + 1 })
                    if (reduces (k))
                        apply (k, cutOf (t, louder[k], threshold));
            }
        }

        if (j < n && reduces (j))
            apply (j, cutOf (t, louder[j], threshold));

        i += n;
    }

    split = filter;
    level = detector;
    return largest;
}
} // namespace Voice
