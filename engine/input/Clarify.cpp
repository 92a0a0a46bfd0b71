/*
 * Clarify cuts four bands of a voice when they stand too far above a reference band-passed between
 * 1 and 4 kHz, sparing bands near the tracked pitch. process() splits the buffer into chunks;
 * processChunk() measures band and reference powers, averages them only while a gate deems the
 * signal voiced, and every analysisInterval samples has updateCutTargets() turn the averaged
 * levels into cut targets. Those targets are smoothed per sample and applied as band-pass bells
 * subtracted from the signal. prepare() must run before process(), since it sets every coefficient
 * and filter cell and clears the state. cutMeter() and viewCuts() report the cuts until the hold
 * runs out.
 */
#include "engine/input/Clarify.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace Voice
{
namespace
{
constexpr double referenceHighPassFrequency = 1000.0;
constexpr double referenceLowPassFrequency = 4000.0;
// Fourth-order high-pass from two sections, second-order low-pass.
constexpr float referenceHighPassDamping[2] { 1.0f / 0.5412f, 1.0f / 1.3066f };
// Dampings are 1/Q: the two high-pass sections use the fourth-order Butterworth Q values and the
// low-pass uses Q 0.7071.
constexpr float referenceLowPassDamping = 1.0f / 0.7071f;

// How far, in dB per hertz, each band may stand above the presence region before it is cut,
// and how strongly the excess is cut.
constexpr float allowance[Clarify::numBands] { 21.7f, 18.3f, 16.1f, 13.8f };
// Multiplies the excess in dB: band 0 at 5 dB excess, full amount and full weight gives 6 dB of
// cut, which stays under maxCut.
constexpr float cutStrength[Clarify::numBands] { 1.2f, 1.4f, 1.4f, 1.3f };
// Ceiling of any band's cut target, in dB.
constexpr float maxCut = 9.0f;

// Time constants, seconds: band averages, cut smoothing, the gate's power and its peak release.
constexpr double averageSeconds = 1.5;
constexpr double cutSeconds = 0.4;
constexpr double fastSeconds = 0.02;
constexpr double peakSeconds = 3.0;
constexpr double holdSeconds = 0.25;
// Voice needed before any cut: a short burst says little about the voice's balance.
constexpr double minimumVoicedSeconds = 0.2;
// Samples between updates of the cut targets.
constexpr int analysisInterval = 32;

// Pitch weighting: a band at or below 1.15 f0 holds the fundamental and is spared; from 1.6 f0
// it is cut fully.
constexpr float spareRatio = 1.15f;
// Weight is (centre / f0 - 1.15) / 0.45, clamped to 0..1: a 300 Hz band over a 200 Hz pitch gives
// (1.5 - 1.15) / 0.45, about 0.78.
constexpr float weightSpan = 0.45f;

// Keeps log10 finite for a silent band.
constexpr float energyFloor = 1.0e-14f;
// A reference average at or below this level gives no cuts at all.
constexpr float referenceFloor = 1.0e-12f;
// The smallest smoothed cut, in dB, for which a bell is engaged.
constexpr float cutFloor = 1.0e-4f;

// One-pole coefficient exp (-1 / (T fs)): 0.02 s at 48 kHz gives exp (-1/960), about 0.99896.
float coefficientFor (double seconds, double sampleRate) noexcept
{
    return (float) std::exp (-1.0 / (seconds * sampleRate));
}

Svf cellAt (double frequency, double sampleRate, float damping) noexcept
{
    Svf cell;
    cell.setCoefficients (frequency, sampleRate, damping);
    return cell;
}

// powersOfTen, visible to the loop below so that it inlines there.
inline FloatQuad tenToThe (FloatQuad exponents) noexcept
{
#if VOICE_FLOAT_QUAD_SSE
    // The exponents are small (cuts of a few dB), so the short form needs no limits.
    const auto log2of10 = _mm_set1_pd (3.32192809488736234787);
    // Each half of the quad is widened to two doubles and scaled to a power of two, then both
    // halves are narrowed and packed back into one quad.
    const auto low = detail::powersOfTwoForFloat (_mm_mul_pd (_mm_cvtps_pd (exponents.v), log2of10));
    const auto high = detail::powersOfTwoForFloat (_mm_mul_pd (_mm_cvtps_pd (_mm_movehl_ps (exponents.v, exponents.v)), log2of10));
    return { _mm_movelh_ps (_mm_cvtpd_ps (low), _mm_cvtpd_ps (high)) };
#else
    return powersOfTwoTimes (exponents, 3.32192809488736234787);
#endif
}
} // namespace

FloatQuad powersOfTen (FloatQuad exponents) noexcept
{
    return tenToThe (exponents);
}

void Clarify::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    averageCoefficient = coefficientFor (averageSeconds, sampleRate);
    cutCoefficient = coefficientFor (cutSeconds, sampleRate);
    fastCoefficient = coefficientFor (fastSeconds, sampleRate);
    peakCoefficient = coefficientFor (peakSeconds, sampleRate);
    // A sample rate that is not finite or not positive leaves no hold at all.
    holdLength = std::isfinite (sampleRate) && sampleRate > 0.0 ? (int) (holdSeconds * sampleRate) : 0;

    // Each band's cell fills all four lanes of that band's cut filter, while the analysis cells
    // carry one band per lane.
    Svf bands[numBands];

    for (int band = 0; band < numBands; ++band)
    {
        bands[band] = cellAt (bandCentres[band], sampleRate, bandDamping);
        cutFilters[band].setCells (bands[band], bands[band], bands[band], bands[band]);
    }

    // Each channel runs two band-passes in cascade for a steeper band edge.
    for (auto* cells : { analysisFirst, analysisSecond })
        for (int channel = 0; channel < 2; ++channel)
            cells[channel].setCells (bands[0], bands[1], bands[2], bands[3]);

    for (int section = 0; section < 2; ++section)
    {
        const auto cell = cellAt (referenceHighPassFrequency, sampleRate, referenceHighPassDamping[section]);
        referenceHighPass[section].setCells (cell, cell, cell, cell);
    }

    const auto lowPass = cellAt (referenceLowPassFrequency, sampleRate, referenceLowPassDamping);
    referenceLowPass.setCells (lowPass, lowPass, lowPass, lowPass);

    pitchTracker.prepare (sampleRate);
    // reset() clears filter and pitch state, and clearAnalysis() clears powers and cuts; with the
    // hold counter at its end the meters read zero until voice arrives.
    reset();
    clearAnalysis();
    voicedSamples = 0.0f;
    analysisCountdown = 0;
    holdCounter = holdLength;
}

void Clarify::clearAnalysis() noexcept
{
    std::fill (std::begin (bandEnergy), std::end (bandEnergy), 0.0f);
    std::fill (std::begin (cutTarget), std::end (cutTarget), 0.0f);
    std::fill (std::begin (cut), std::end (cut), 0.0f);
    referenceEnergy = 0.0f;
    fastPower = 0.0f;
    peakPower = 0.0f;
}

void Clarify::reset() noexcept
{
    for (auto& cells : analysisFirst)
        cells.clear();

    for (auto& cells : analysisSecond)
        cells.clear();

    for (auto& cells : cutFilters)
        cells.clear();

    for (auto& cells : referenceHighPass)
        cells.clear();

    referenceLowPass.clear();

    pitchTracker.reset();
}

void Clarify::setAmount (float percent) noexcept
{
    // Percent to 0..1, so 150 gives 1 and a negative value gives 0.
    amount = juce::jlimit (0.0f, 1.0f, percent * 0.01f);
}

void Clarify::process (juce::AudioBuffer<float>& buffer, int channels, int numSamples) noexcept
{
    // At most two channels; a mono buffer feeds the left samples in place of the right.
    channels = juce::jmin (channels, buffer.getNumChannels(), 2);
    numSamples = juce::jmin (numSamples, buffer.getNumSamples());

    if (channels <= 0 || numSamples <= 0)
        return;

    auto* left = buffer.getWritePointer (0);
    auto* right = channels > 1 ? buffer.getWritePointer (1) : nullptr;

    // Chunks of at most chunkLength samples fit the fixed arrays of processChunk().
    for (int start = 0; start < numSamples; start += chunkLength)
        processChunk (left + start, right != nullptr ? right + start : nullptr, juce::jmin (chunkLength, numSamples - start));

    // Runs once per call, after every chunk.
    recoverFromOverflow();
}

// In passes, each a short loop whose iterations overlap well and whose values stay in registers:
// the band and reference powers, the analysis up to the smoothed cuts, the bell depths, then the
// bells.
void Clarify::processChunk (float* left, float* right, int numSamples) noexcept
{
    const auto half = FloatQuad::all (0.5f);
    const auto averaging = FloatQuad::all (averageCoefficient);
    const auto cutSmoothing = FloatQuad::all (cutCoefficient);
    float cuts[chunkLength][numBands];
    float depths[chunkLength][numBands];
    bool cutting[chunkLength];
    FloatQuad bandPowers[chunkLength];
    float referencePowers[chunkLength];
    float pitchInput[chunkLength];

    {
        // The mean of the two channels' powers in each band, one band per lane.
        SvfQuad first[2] { analysisFirst[0], analysisFirst[1] };
        SvfQuad second[2] { analysisSecond[0], analysisSecond[1] };

        for (int i = 0; i < numSamples; ++i)
        {
            const auto x0 = left[i];
            const auto x1 = right != nullptr ? right[i] : x0;
            const auto b0 = second[0].bandPass (first[0].bandPass (FloatQuad::all (x0)) * first[0].k) * second[0].k;
            const auto b1 = second[1].bandPass (first[1].bandPass (FloatQuad::all (x1)) * first[1].k) * second[1].k;
            // Mean of the two channels' squared band outputs.
            bandPowers[i] = half * b0 * b0 + half * b1 * b1;
        }

        std::copy (std::begin (first), std::end (first), std::begin (analysisFirst));
        std::copy (std::begin (second), std::end (second), std::begin (analysisSecond));
    }

    {
        // The same for the reference, the two channels in lanes 0-1; beside it the pitch
        // tracker's pre-filter on the mono mix, whose chain is independent of the reference's.
        SvfQuad highPass[2] { referenceHighPass[0], referenceHighPass[1] };
        auto lowPass = referenceLowPass;
        auto& pitchCells = pitchTracker.lowPassCells();
        auto pitchFirst = pitchCells[0];
        auto pitchSecond = pitchCells[1];

        for (int i = 0; i < numSamples; ++i)
        {
            const auto x0 = left[i];
            const auto x1 = right != nullptr ? right[i] : x0;
            // Lanes 2 and 3 repeat the channels; only lanes 0 and 1 are summed below.
            const auto r = lowPass.lowPass (highPass[1].highPass (highPass[0].highPass (FloatQuad::of (x0, x1, x0, x1))));
            const auto halfSquares = half * r * r;
            referencePowers[i] = halfSquares.first() + halfSquares.second();
            pitchInput[i] = pitchSecond.lowPass (pitchFirst.lowPass (0.5f * (x0 + x1)));
        }

        std::copy (std::begin (highPass), std::end (highPass), std::begin (referenceHighPass));
        referenceLowPass = lowPass;
        pitchCells[0] = pitchFirst;
        pitchCells[1] = pitchSecond;
    }

    // State moves into locals for the loop and is written back once it ends.
    auto fast = fastPower;
    auto peak = peakPower;
    auto energies = FloatQuad::load (bandEnergy);
    auto reference = referenceEnergy;
    auto voicedCount = voicedSamples;
    auto targets = FloatQuad::load (cutTarget);
    auto smoothed = FloatQuad::load (cut);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto x0 = left[i];
        const auto x1 = right != nullptr ? right[i] : x0;
        const auto bandPower = bandPowers[i];
        const auto referencePower = referencePowers[i];

        const auto power = 0.5f * (x0 * x0 + x1 * x1);
        fast = power + (fast - power) * fastCoefficient;
        // The peak decays slowly and never drops below the fast power.
        peak = juce::jmax (peak * peakCoefficient, fast);
        // The gate needs both an absolute level and a level close enough to the recent peak.
        const auto voiced = fast > gateAbsolute && fast > peak * gateRelative;

        if (voiced)
        {
            // Averages move only while voiced, so pauses leave the measured balance alone.
            energies = bandPower + (energies - bandPower) * averaging;
            reference = referencePower + (reference - referencePower) * averageCoefficient;
            voicedCount += 1.0f;
            holdCounter = 0;
        }
        else if (holdCounter < holdLength)
        {
            ++holdCounter;
        }

        pitchTracker.push (pitchInput[i], voiced);

        // Right after prepare() the countdown is 0, so the first sample already runs an analysis.
        // The locals are stored first because updateCutTargets() reads the members.
        if (analysisCountdown <= 1)
        {
            analysisCountdown = analysisInterval;
            energies.store (bandEnergy);
            referenceEnergy = reference;
            voicedSamples = voicedCount;
            updateCutTargets();
            targets = FloatQuad::load (cutTarget);
        }
        else
        {
            --analysisCountdown;
        }

        smoothed = targets + (smoothed - targets) * cutSmoothing;
        smoothed.store (cuts[i]);
        // Bells run only on samples where some band's smoothed cut reaches cutFloor.
        cutting[i] = FloatQuad::anyAtLeast (smoothed, cutFloor);
    }

    energies.store (bandEnergy);
    referenceEnergy = reference;
    voicedSamples = voicedCount;
    smoothed.store (cut);
    fastPower = fast;
    peakPower = peak;

    // Bells of depth 10^(-cut/20).
    for (int i = 0; i < numSamples; ++i)
        if (cutting[i])
            (FloatQuad::all (1.0f) - tenToThe (FloatQuad::all (-0.05f) * FloatQuad::load (cuts[i]))).store (depths[i]);

    // The cells as locals, so their states may stay in registers across the loop.
    SvfQuad bells[numBands] { cutFilters[0], cutFilters[1], cutFilters[2], cutFilters[3] };

    // Per band, y minus depth times the unity-peak band-pass: at the centre frequency a 6 dB cut
    // gives depth 1 - 10^-0.3, about 0.499, which leaves about 0.501 of the signal, that is -6 dB.
    for (int i = 0; i < numSamples; ++i)
    {
        // Lanes 2 and 3 carry zeros.
        auto y = FloatQuad::of (left[i], right != nullptr ? right[i] : left[i], 0.0f, 0.0f);

        if (cutting[i])
        {
            for (int band = 0; band < numBands; ++band)
            {
                // The band-pass at unity peak gain, partly subtracted.
                auto& cells = bells[band];

                // A band below the floor still filters, so its state follows the signal and it
                // engages without a jump.
                if (cuts[i][band] >= cutFloor)
                    y = y - FloatQuad::all (depths[i][band]) * cells.k * cells.bandPass (y);
                else
                    cells.bandPass (y);
            }
        }
        else
        {
            // All bells still run to keep their states current.
            for (auto& cells : bells)
                cells.bandPass (y);
        }

        left[i] = y.first();

        if (right != nullptr)
            right[i] = y.second();
    }

    std::copy (std::begin (bells), std::end (bells), std::begin (cutFilters));
}

void Clarify::updateCutTargets() noexcept
{
    // Voice must have lasted 0.2 s in total, e.g. 9600 samples at 48 kHz, and the reference must
    // carry energy.
    if ((double) voicedSamples < minimumVoicedSeconds * sampleRate || referenceEnergy <= referenceFloor)
    {
        std::fill (std::begin (cutTarget), std::end (cutTarget), 0.0f);
        return;
    }

    const auto referenceLevel = 10.0f * std::log10 (referenceEnergy * referenceScale);
    const auto pitchKnown = pitchTracker.hasPitch();
    const auto pitch = pitchTracker.pitchHz();

    for (int band = 0; band < numBands; ++band)
    {
        const auto level = 10.0f * std::log10 (juce::jmax (energyFloor, bandEnergy[band]) * bandScale[band]);
        // Excess above the reference plus the band's allowance; a negative excess becomes zero cut
        // below.
        const auto excess = level - referenceLevel - allowance[band];
        // Without a known pitch every band gets full weight.
        const auto weight = pitchKnown ? juce::jlimit (0.0f, 1.0f, ((float) bandCentres[band] / pitch - spareRatio) / weightSpan)
                                       : 1.0f;
        cutTarget[band] = juce::jmin (maxCut, juce::jmax (0.0f, excess) * amount * weight * cutStrength[band]);
    }
}

// Input far beyond full scale can overflow a power or a filter state; the analysis then starts
// over rather than staying broken.
void Clarify::recoverFromOverflow() noexcept
{
    // Any infinity or NaN in a power, cut or filter state makes the sum non-finite.
    auto sum = fastPower + peakPower + referenceEnergy;

    for (int band = 0; band < numBands; ++band)
        sum += bandEnergy[band] + cut[band];

    auto states = FloatQuad::all (0.0f);
    const auto addStates = [&states] (const SvfQuad& cells) { states = states + cells.ic1eq + cells.ic2eq; };

    // The cut filters hold numBands cells; the other arrays hold two.
    for (const auto* cells : { analysisFirst, analysisSecond, cutFilters, referenceHighPass })
        for (int n = 0; n < (cells == cutFilters ? numBands : 2); ++n)
            addStates (cells[n]);

    addStates (referenceLowPass);
    float lanes[4];
    states.store (lanes);
    sum += lanes[0] + lanes[1] + lanes[2] + lanes[3];

    if (std::isfinite (sum) && pitchTracker.isFinite())
        return;

    reset();
    clearAnalysis();
}

float Clarify::cutMeter() const noexcept
{
    // Once the hold has run out the meter reads zero.
    if (holdCounter >= holdLength)
        return 0.0f;

    return *std::max_element (std::begin (cut), std::end (cut));
}

// The bells' combined response in dB, worked out analytically rather than by running filters.
float Clarify::cutResponseDb (const float (&cutsDb)[numBands], double frequency) noexcept
{
    auto sum = 0.0f;

    for (int band = 0; band < numBands; ++band)
    {
        const auto depth = 1.0f - std::pow (10.0f, -0.05f * cutsDb[band]);

        // Skips bands with negligible depth, and a NaN depth as well.
        if (! (depth > 1.0e-4f))
            continue;

        // The band-pass at unity peak gain, partly subtracted, as the bells in processChunk.
        const auto r = (float) (frequency / bandCentres[band]);
        const std::complex<float> bandPass { 0.0f, r * bandDamping };
        // With r = f / centre, the band-pass is j r D / (1 - r² + j r D), exactly 1 at r = 1, so
        // the bell's centre gain is 1 - depth, which is 10^(-cut/20).
        const auto bell = 1.0f - depth * bandPass / (std::complex<float> { 1.0f - r * r, 0.0f } + bandPass);
        // Each bell is floored at -80 dB before the dB values are summed.
        sum += 20.0f * std::log10 (std::max (std::abs (bell), 1.0e-4f));
    }

    return sum;
}

std::array<float, Clarify::numBands> Clarify::viewCuts() const noexcept
{
    // After the hold every band reads zero.
    if (holdCounter >= holdLength)
        return {};

    return { cut[0], cut[1], cut[2], cut[3] };
}
} // namespace Voice
