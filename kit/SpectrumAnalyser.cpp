/*
 * Keeps the newest fftSize samples of a signal and turns them into numBands smoothed dB levels.
 * push and pushSilence shift the input left through slide and append at the end, so input stays in
 * time order. analyse copies that window, applies the Hann window built in the constructor and
 * runs the magnitude FFT. It then sums the bin power of each log-spaced band and eases levels
 * towards the result.
 */
#include "kit/SpectrumAnalyser.h"

#include <algorithm>
#include <cmath>

namespace pelk
{
namespace
{
constexpr float lowestFrequency = 20.0f;
constexpr float frequencySpan = 1000.0f;    // 20 Hz to 20 kHz
// The Nyquist bin, 1024; bins above it mirror those below.
constexpr int highestBin = SpectrumAnalyser::fftSize / 2;

// A full-scale sine's peak bin through the Hann window is about fftSize / 4 high.
constexpr float magnitudeScale = 512.0f;

// The Hann window's equivalent noise bandwidth, in bins: the summed bins of a sine add up to this.
constexpr float windowBandwidth = 1.5f;
// Ten times log10 of this is -100 dB, the same as floorDb, so silence reads as the floor.
constexpr float powerFloor = 1.0e-10f;

// A rise closes 60 % of the gap per call: from -60 dB towards -20 dB the shown level goes to -36
// dB.
constexpr float riseFraction = 0.6f;
// A fall from -20 dB to -60 dB takes about 57 calls.
constexpr float fallPerCallDb = 0.7f;

// Band 32's lower edge is 20 × 1000^0.5, about 632 Hz; a half band gives a centre, 0.5 giving
// about 21.1 Hz.
float bandEdge (float band)
{
    return lowestFrequency * std::pow (frequencySpan, band / (float) SpectrumAnalyser::numBands);
}
} // namespace

SpectrumAnalyser::SpectrumAnalyser()
{
    window.resize (fftSize);

    // Symmetric Hann: 0 at both ends, since the divisor is fftSize - 1.
    for (int i = 0; i < fftSize; ++i)
        window.set (i, 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) i / (float) (fftSize - 1)));

    std::fill (std::begin (levels), std::end (levels), floorDb);
}

SpectrumAnalyser::~SpectrumAnalyser() = default;

void SpectrumAnalyser::slide (int numSamples) noexcept
{
    // Drops the oldest numSamples and leaves the tail stale for the caller to overwrite;
    // numSamples must not exceed fftSize, which push and pushSilence both ensure.
    std::copy (input + numSamples, input + fftSize, input);
}

void SpectrumAnalyser::push (const float* samples, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    if (numSamples >= fftSize)
    {
        // A 3000-sample block keeps samples 952 to 2999.
        std::copy (samples + numSamples - fftSize, samples + numSamples, input);
        return;
    }

    slide (numSamples);
    std::copy (samples, samples + numSamples, input + fftSize - numSamples);
}

void SpectrumAnalyser::pushSilence (int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    // Clamped so slide stays within the buffer; at fftSize the copy is empty and everything turns
    // to zeros.
    numSamples = std::min (numSamples, fftSize);
    slide (numSamples);
    std::fill (input + fftSize - numSamples, input + fftSize, 0.0f);
}

void SpectrumAnalyser::analyse (double sampleRate) noexcept
{
    // Written as a negation so that NaN is refused too.
    if (! (sampleRate > 0.0))
        return;

    std::copy (std::begin (input), std::end (input), fftData);
    // The transform works in place over twice fftSize, so the upper half must start at zero.
    std::fill (fftData + fftSize, std::end (fftData), 0.0f);
    juce::FloatVectorOperations::multiply (fftData, window.getRawDataPointer(), std::min (window.size(), fftSize));

    // Leaves magnitudes at the front of fftData, bin k lying at k × binWidth Hz.
    fft.performFrequencyOnlyForwardTransform (fftData, false);

    // At 48 kHz a bin is about 23.4 Hz wide.
    const auto binWidth = sampleRate / fftSize;

    for (int band = 0; band < numBands; ++band)
    {
        const auto lo = bandEdge ((float) band);
        const auto hi = bandEdge ((float) band + 1.0f);
        const auto firstBin = (int) std::ceil (lo / binWidth);
        // A band takes the bins in [lo, hi). At 48 kHz, band 0 (20 to about 22.3 Hz) gives
        // firstBin and endBin both 1, so it is empty and takes the narrow branch.
        const auto endBin = std::min ((int) std::ceil (hi / binWidth), highestBin + 1);

        double power = 0.0;

        if (firstBin < endBin)
        {
            for (int k = firstBin; k < endBin; ++k)
            {
                const auto m = fftData[k] / magnitudeScale;
                power += m * m;
            }
        }
        else
        {
            // Narrower than a bin: the magnitude at the band's centre, over the band's share of a bin.
            const auto centre = juce::jlimit (0.0, (double) highestBin - 1.0, bandEdge ((float) band + 0.5f) / binWidth);
            // The centre is clamped to highestBin - 1 so that j + 1 stays in range.
            const auto j = (int) centre;
            const auto fraction = centre - j;
            const auto m = ((1.0 - fraction) * fftData[j] + fraction * fftData[j + 1]) / magnitudeScale;
            // Scaling by the band's share of a bin keeps narrow bands from each counting a whole
            // bin's power.
            power = (hi - lo) * m * m / binWidth;
        }

        // Dividing by the window's bandwidth makes a sine's summed bins read as its own power.
        const auto level = 10.0f * std::log10 (std::max ((float) (power / windowBandwidth), powerFloor));
        auto& shown = levels[band];
        // Rises follow quickly and falls are limited to a steady rate, so peaks stay visible as
        // they decay.
        shown = level > shown ? shown + (level - shown) * riseFraction
                              : std::max (shown - fallPerCallDb, level);
    }
}
} // namespace pelk
