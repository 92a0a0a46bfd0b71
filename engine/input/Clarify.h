#pragma once

#include "engine/input/FloatQuad.h"
#include "engine/input/PitchTracker.h"
#include "engine/tone/Svf.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace Voice
{
// Four Svf cells stepped together, one per lane, with the cell's own arithmetic.
struct SvfQuad
{
    FloatQuad a1 {}, a2 {}, a3 {}, k {}, ic1eq {}, ic2eq {};

    void setCells (const Svf& c0, const Svf& c1, const Svf& c2, const Svf& c3) noexcept
    {
        a1 = FloatQuad::of (c0.a1, c1.a1, c2.a1, c3.a1);
        a2 = FloatQuad::of (c0.a2, c1.a2, c2.a2, c3.a2);
        a3 = FloatQuad::of (c0.a3, c1.a3, c2.a3, c3.a3);
        k = FloatQuad::of (c0.k, c1.k, c2.k, c3.k);
        clear();
    }

    void clear() noexcept
    {
        ic1eq = FloatQuad::all (0.0f);
        ic2eq = FloatQuad::all (0.0f);
    }

    // Steps the cells; gives the band-pass and low-pass outputs.
    void process (FloatQuad x, FloatQuad& bp, FloatQuad& lp) noexcept
    {
        const auto two = FloatQuad::all (2.0f);
        const auto d = x - ic2eq;
        bp = a1 * ic1eq + a2 * d;
        lp = ic2eq + a2 * ic1eq + a3 * d;
        ic1eq = two * bp - ic1eq;
        ic2eq = two * lp - ic2eq;
    }

    FloatQuad bandPass (FloatQuad x) noexcept
    {
        FloatQuad bp, lp;
        process (x, bp, lp);
        return bp;
    }

    FloatQuad lowPass (FloatQuad x) noexcept
    {
        FloatQuad bp, lp;
        process (x, bp, lp);
        return lp;
    }

    FloatQuad highPass (FloatQuad x) noexcept
    {
        FloatQuad bp, lp;
        process (x, bp, lp);
        return x - k * bp - lp;
    }
};

// 10^x for each lane, x from -1 to 0, within float rounding of std::pow (10.0f, x): computed in
// double precision and rounded once.
FloatQuad powersOfTen (FloatQuad exponents) noexcept;

// The input stage's Clarify: finds boxy low-mid build-up in a voice and cuts it, guided by the
// voice's pitch. Four bands (170, 250, 370, 550 Hz) are compared, level per hertz, with the
// presence region (1-4 kHz); a band louder than its allowance is cut with a bell, by at most
// 9 dB, and only once a voice has been heard. A band holding the fundamental is spared.
class Clarify
{
public:
    static constexpr int numBands = 4;
    // The bands' centres in Hz, and the damping of their analysis filters and cut bells (Q 1.6).
    static constexpr double bandCentres[numBands] { 170.0, 250.0, 370.0, 550.0 };
    static constexpr float bandDamping = 0.625f;

    // What the four cut bells do at a frequency, in dB, for cuts in dB as viewCuts gives them: the
    // analogue bells the stage's filters are made from, each exactly -cut at its centre. A bell
    // whose depth is at most 1e-4 (a cut under 0.001 dB) counts as flat.
    static float cutResponseDb (const float (&cutsDb)[numBands], double frequency) noexcept;

    void prepare (double newSampleRate);
    void reset() noexcept;

    // Read once per piece: the amount 0..100.
    void setAmount (float percent) noexcept;

    void process (juce::AudioBuffer<float>& buffer, int channels, int numSamples) noexcept;

    // The CLARIFY meter's value after a piece.
    float cutMeter() const noexcept;
    // The four band cuts for the stage view; zeros once no voice was heard for a while.
    std::array<float, numBands> viewCuts() const noexcept;

    const PitchTracker& pitch() const noexcept { return pitchTracker; }

private:
    // Energies, gate powers and cuts: what reset leaves alone, cleared by prepare and after an overflow.
    void clearAnalysis() noexcept;
    static constexpr int chunkLength = 64;

    void processChunk (float* left, float* right, int numSamples) noexcept;
    void updateCutTargets() noexcept;
    void recoverFromOverflow() noexcept;

    PitchTracker pitchTracker;
    double sampleRate = 0.0;
    float averageCoefficient = 0.0f;
    float cutCoefficient = 0.0f;
    float fastCoefficient = 0.0f;
    float peakCoefficient = 0.0f;
    float amount = 0.0f;
    // -55 dB as a power, and -24 dB as a power ratio under the recent peak.
    float gateAbsolute = 3.1622778e-6f;
    float gateRelative = 0.0039810706f;
    // The cells run four at a time. Analysis: one lane per band, for the first and the second
    // section of channel 0 and of channel 1.
    SvfQuad analysisFirst[2];
    SvfQuad analysisSecond[2];
    // Per band, lanes channel 0, channel 1 (the other two unused).
    SvfQuad cutFilters[numBands];
    // Lanes channel 0, channel 1 (and the two again): the Q 0.5412 section, the Q 1.3066 section,
    // then the low-pass.
    SvfQuad referenceHighPass[2];
    SvfQuad referenceLowPass;
    // 6.4 / (pi f): the reciprocal of each analysis band's noise bandwidth.
    float bandScale[numBands] { 0.011983431f, 0.0081487326f, 0.0055059008f, 0.0037039695f };
    // The reciprocal of the reference's 3000 Hz width.
    float referenceScale = 0.00033333333f;
    float bandEnergy[numBands] {};
    float cutTarget[numBands] {};
    float cut[numBands] {};
    float referenceEnergy = 0.0f;
    float fastPower = 0.0f;
    float peakPower = 0.0f;
    float voicedSamples = 0.0f;
    int analysisCountdown = 0;
    int holdLength = 0;
    int holdCounter = 0;
};
} // namespace Voice
