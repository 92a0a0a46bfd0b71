#include "stageview/StageAnalyser.h"

#include <array>
#include <cmath>

namespace
{
constexpr double longSeconds = 0.17, shortSeconds = 0.043;
constexpr int smallestOrder = 8, largestOrder = 16;
// Below 1 kHz only the long slice counts, above 2 kHz only the short one.
constexpr float crossfadeStartHz = 1000.0f;
// Scales a slice's windowed power so that the crossfaded sum reads as the display expects.
constexpr float sliceShare = 1.5f, bandGain = 3.75f;

struct Band
{
    float lo, hi, centre, width, shortShare;
};

// The 240 bands, in single precision as the display has always computed them.
const std::array<Band, StageAnalyser::numBands>& bandTable()
{
    static const auto table = []
    {
        std::array<Band, StageAnalyser::numBands> t {};

        for (int i = 0; i < StageAnalyser::numBands; ++i)
        {
            auto& b = t[(size_t) i];
            b.lo = 20.0f * std::pow (1000.0f, (float) i / (float) StageAnalyser::numBands);
            b.hi = 20.0f * std::pow (1000.0f, (float) (i + 1) / (float) StageAnalyser::numBands);
            b.centre = std::sqrt (b.lo * b.hi);
            b.width = b.hi - b.lo;
            b.shortShare = juce::jlimit (0.0f, 1.0f, std::log2 (b.centre / crossfadeStartHz));
        }

        return t;
    }();

    return table;
}

// The power a slice's magnitudes give one band: the bins inside it, or, for a band narrower than two
// bins or holding none, the magnitude interpolated at its centre spread over its width.
float contribution (const StageAnalyser::Slice& slice, const Band& band, float sampleRate)
{
    const auto n = slice.size;
    const auto* magnitude = slice.work.data();
    const auto binHz = sampleRate / (float) n;
    const auto scale = 4.0f / (float) n;
    const auto half = n / 2;
    const auto kHi = juce::jmin ((int) std::ceil (band.hi / binHz), half + 1);

    if (band.width >= 2.0f * binHz)
    {
        const auto kLo = (int) std::ceil (band.lo / binHz);

        if (kLo < kHi)
        {
            auto sum = 0.0f;

            for (int k = kLo; k < kHi; ++k)
            {
                const auto v = scale * magnitude[k];
                sum += v * v;
            }

            return sum;
        }
    }

    const auto pos = juce::jlimit (0.0f, (float) (half - 1), band.centre / binHz);
    const auto k0 = (int) pos;
    const auto f = pos - (float) k0;
    const auto v = scale * ((1.0f - f) * magnitude[k0] + f * magnitude[k0 + 1]);
    return band.width * v * v / binHz;
}
} // namespace

void StageAnalyser::Slice::prepare (double seconds, double rate)
{
    const auto wanted = (int) (seconds * rate);
    auto order = smallestOrder;

    while ((1 << order) < wanted && order < largestOrder)
        ++order;

    size = 1 << order;
    fft = std::make_unique<juce::dsp::FFT> (order - 1);

    window.resize ((size_t) size);

    for (int j = 0; j < size; ++j)
        window[(size_t) j] = (float) (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * j / (size - 1)));

    turns.resize ((size_t) size / 2);

    for (size_t k = 0; k < turns.size(); ++k)
        turns[k] = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * (double) k / size);

    work.assign ((size_t) (2 * size), 0.0f);
}

void StageAnalyser::makeRing()
{
    if (ring.empty())
    {
        ring.assign ((size_t) ringSize, 0.0f);
        quietRun = ringSize;
    }
}

void StageAnalyser::append (const float* samples, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    makeRing();

    // Only the newest ringSize samples can survive.
    if (numSamples > ringSize)
    {
        samples += numSamples - ringSize;
        numSamples = ringSize;
    }

    const auto firstRun = juce::jmin (numSamples, ringSize - writePos);
    std::copy_n (samples, firstRun, ring.data() + writePos);
    std::copy_n (samples + firstRun, numSamples - firstRun, ring.data());
    writePos = (writePos + numSamples) % ringSize;

    auto last = numSamples - 1;

    while (last >= 0 && samples[last] == 0.0f)
        --last;

    quietRun = last >= 0 ? numSamples - 1 - last : juce::jmin (quietRun + numSamples, ringSize);
}

void StageAnalyser::transform (Slice& slice)
{
    const auto n = slice.size;
    auto* work = slice.work.data();
    const auto* window = slice.window.data();
    const auto start = (ringSize + writePos - n) % ringSize;
    const auto firstRun = juce::jmin (n, ringSize - start);

    juce::FloatVectorOperations::multiply (work, ring.data() + start, window, firstRun);
    juce::FloatVectorOperations::multiply (work + firstRun, ring.data(), window + firstRun, n - firstRun);

    // Samples 2m and 2m + 1 as one complex value z[m]; Z, its transform, goes to the second half.
    using Complex = std::complex<float>;
    const auto half = n / 2;
    auto* transformed = reinterpret_cast<Complex*> (work + n);
    slice.fft->perform (reinterpret_cast<const Complex*> (work), transformed, false);

    // The real signal's bin k from the even samples' spectrum (Z[k] + conj Z[half - k]) / 2 and the
    // odd samples' (Z[k] - conj Z[half - k]) / 2i, the odd ones turned by e^(-2 pi i k / n). Its
    // magnitude goes to the first half, which nothing reads any more.
    const auto* turns = slice.turns.data();

    for (int k = 0; k <= half; ++k)
    {
        // Written out: std::complex's product checks for infinities on every call.
        const auto a = transformed[k == half ? 0 : k], b = transformed[k == 0 ? 0 : half - k];
        const auto evenRe = 0.5f * (a.real() + b.real()), evenIm = 0.5f * (a.imag() - b.imag());
        const auto oddRe = 0.5f * (a.imag() + b.imag()), oddIm = 0.5f * (b.real() - a.real());
        const auto turn = k < half ? turns[k] : Complex (-1.0f, 0.0f);
        const auto re = evenRe + turn.real() * oddRe - turn.imag() * oddIm;
        const auto im = evenIm + turn.real() * oddIm + turn.imag() * oddRe;
        work[k] = std::sqrt (re * re + im * im);
    }
}

void StageAnalyser::analyse (double rate)
{
    // Not prepared yet (0), or a rate no host should give.
    if (! (rate > 0.0 && std::isfinite (rate)) || ring.empty())
        return;

    if (! juce::approximatelyEqual (rate, sampleRate))
    {
        sampleRate = rate;
        longSlice.prepare (longSeconds, rate);
        shortSlice.prepare (shortSeconds, rate);
    }

    // Slices of nothing but zeros have no spectrum: the bands are empty without a transform.
    if (quietRun >= juce::jmax (longSlice.size, shortSlice.size))
    {
        std::fill (std::begin (bands), std::end (bands), 0.0f);
        return;
    }

    for (auto* slice : { &longSlice, &shortSlice })
        if (slice->fft != nullptr)
            transform (*slice);

    const auto fs = (float) rate;
    const auto& table = bandTable();

    for (int i = 0; i < numBands; ++i)
    {
        const auto& band = table[(size_t) i];
        const auto m = band.shortShare;
        auto sum = 0.0f;

        if (m < 1.0f)
            sum += contribution (longSlice, band, fs) / sliceShare * (1.0f - m);

        if (m > 0.0f)
            sum += contribution (shortSlice, band, fs) / sliceShare * m;

        bands[i] = sum * bandGain;
    }
}
