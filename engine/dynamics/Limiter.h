#pragma once

#include <vector>

namespace Voice
{
// The limiter's soft knee: a diode characteristic, tabulated over -60..+100 dB above threshold.
namespace LimiterKnee
{
// The soft-knee level for a detector level overDb above threshold.
float soft (float overDb) noexcept;
// The same, read from the table that table() returns.
float soft (const std::vector<float>& t, float overDb) noexcept;
// The table behind soft(), built on first use; touch it before audio runs.
const std::vector<float>& table();
} // namespace LimiterKnee

// The limiter: a mean-square detector with a diode-loaded release network, threshold and ratio pot laws,
// a hard or soft knee, clipping rails around the gain element, and a peak stage under a fixed ceiling.
class Limiter
{
public:
    Limiter();

    void prepare (double sampleRate);
    void reset() noexcept;
    void setParameters (float newThreshold, float knee, float ratioPosition, float releaseMs) noexcept;

    // One sample pair in place; returns the gain reduction in dB (>= 0).
    float process (float& left, float& right) noexcept;

    // A run of sample pairs in place, exactly as process() one pair after another; returns the largest
    // reduction.
    float processBlock (float* left, float* right, int numSamples) noexcept;

    // The detector's level above threshold in dB, -100 when cleared.
    float overDb() const noexcept { return levelOverDb; }

    // The ceiling of the stage's output, -0.3 dBFS.
    static constexpr float peakThreshold = 0.96605086f;

private:
    // sinh and cosh of the diode pair's exponent, with e^e and e^-e carried from one evaluation to the
    // next: Newton's steps, and the first step of a sample after the last of the one before, move the
    // exponent only a little.
    struct Hyperbolic
    {
        double sinh;
        double cosh;
    };

    struct CarriedExponentials
    {
        Hyperbolic at (double e) noexcept;

        double grow = 1.0;
        double decay = 1.0;
        double grownAt = -1.0;
        // Carries since the last fresh exponential; a fresh one now and then keeps rounding from adding up.
        int carries = 0;
    };

    // 10 log10 of the detector's power, from a table over the mantissa built on first use.
    struct LogCells;
    static const LogCells& logCells();
    inline double decibelsOfPower (double power) const noexcept;

    void setRelease (float releaseMs) noexcept;
    // The body of process(), built from the steps below.
    inline float processPair (float& left, float& right) noexcept;
    // processBlock() over a stretch of at most `stretch` pairs, one step at a time over the whole stretch:
    // only the recurrences run sample after sample, and the work that hangs off them runs in loops whose
    // iterations overlap.
    static constexpr int stretch = 64;
    inline float processStretch (float* left, float* right, int numSamples, float largest) noexcept;

    // The steps of one sample, each as process() takes it.
    inline void smoothParameters() noexcept;
    inline double detectorInput (float left, float right) noexcept;
    inline void stepRelease (double power) noexcept;
    inline float reductionTarget (float overThreshold, float knee, float slopeNow) const noexcept;
    inline float stepReduction (float target) noexcept;
    inline float stepPeakHold (float required) noexcept;

    // The soft knee's table, held here so the per-sample path skips the first-use check.
    const std::vector<float>* kneeTable;
    // The detector's logarithm table, likewise.
    const LogCells* logTable;

    double dt = 1.0 / 44100.0;
    double releaseRate = 1.0;
    double releaseCurrent = 7.5e-6;
    double powerDecay = 0.99;
    double highPassCoefficient = 0.999;
    double integrationStep = 1.0 / 44100.0 / 2.622641878669276e-07;
    double currentShare = 0.9784735812133073;
    double voltageToLog = 0.8279391841035678;
    double detectorPower = 1e-14;
    double capacitorVoltage = 0.0;
    double highPassIn[2] { 0.0, 0.0 };
    double highPassOut[2] { 0.0, 0.0 };
    CarriedExponentials exponentials;
    float peakRelease = 0.99962217f;
    float peakHoldDb = 0.0f;
    int holdSamples = 220;
    int holdCounter = 0;
    float threshold = -12.0f;
    float gainReductionDb = 0.0f;
    // The last main reduction applied and its gain: the gain is only recomputed when the reduction moves.
    float appliedReductionDb = 0.0f;
    float reductionGain = 1.0f;
    float softKnee = 0.0f;
    float softKneeSmoothed = 0.0f;
    float parameterSmoothing = 0.99f;
    float slope = 1.0f;
    float reductionSmoothing = 0.98f;
    float thresholdSmoothed = -12.0f;
    float slopeSmoothed = 1.0f;
    float levelOverDb = -100.0f;
    float lastRelease = 90.0f;
};
} // namespace Voice
