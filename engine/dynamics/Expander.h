#pragma once

#include "engine/dynamics/AnalogNetwork.h"
#include "engine/dynamics/SideChainDetector.h"

namespace Voice
{
// The expander: a model of its side-chain circuit. The detected level drives an op-amp stage with a
// diode in its feedback; its output charges a hold capacitor at once and lets it go through a release
// network; the held voltage, inverted and scaled by the ratio, drives the control element.
class Expander
{
public:
    Expander();

    // The release time that gives a release scale of 1, in ms: the default release.
    static constexpr float unitReleaseMs = 141.47f;

    // Output voltage of the first stage for a detector voltage, an extra input current (A) from the
    // speed-up network and a threshold voltage.
    static double firstStage (double volts, double extraAmps, double thresholdVolts) noexcept;
    // Settled reduction per dB between 10 and 20 dB below the circuit's own knee, at unit control gain;
    // the default ratio is one more than this.
    static double hardwareSlope();

    void prepare (double sampleRate);
    void reset() noexcept;
    void setParameters (float threshold, float ratio, float attackMs, float releaseMs, float range) noexcept;

    // One sample pair in place; returns the gain reduction in dB (>= 0).
    float process (float& left, float& right) noexcept;

    // A run of sample pairs in place, exactly as process() one pair after another; returns the largest
    // reduction.
    float processBlock (float* left, float* right, int numSamples) noexcept;

    // The reduction in dB the circuit settles at, at the present settings, for a detector level held
    // at levelDb (mean square, dB), range included: the stage's static curve.
    double settledReductionDb (float levelDb) const noexcept;

    // The range's rounded limit applied to a reduction in dB.
    static float limitToRange (float reductionDb, float rangeDb) noexcept;

private:
    // The tests' plain reference steps the same circuit the straightforward way, to bound what the fast
    // paths change to rounding.
    friend struct PlainSideChain;

    void updateStep() noexcept;

    // Everything one sample pair carries over to the next.
    struct Circuit
    {
        float envelope[2] { 0.0f, 0.0f };
        float highPassIn[2] { 0.0f, 0.0f };
        float highPassOut[2] { 0.0f, 0.0f };
        double speedUpVoltage = 0.0;
        double holdVoltage = 0.0;
        double bleedVoltage = 0.0;
        double stageVoltage = 0.0;
        // The control table's segment the last sample used.
        std::size_t controlSegment = 1;
        // The last reduction applied and its gain: the gain is only recomputed when the reduction moves.
        float appliedReductionDb = 0.0f;
        float gain = 1.0f;
    };

    // The steps of one sample pair, on a circuit held outside the object, so that a block keeps it in
    // registers: the first stage's output for a detector level, with the speed-up network; the held
    // voltage it leads to; the reduction that gives; the gain applied.
    double firstStageFor (Circuit& c, float levelDb) const noexcept;
    double holdFor (Circuit& c, double firstStageVolts) const noexcept;
    float reductionFor (double held, std::size_t& controlSegment) const noexcept;
    void applyReduction (Circuit& c, float reductionDb, float& left, float& right) const noexcept;
    float processPair (Circuit& c, float& left, float& right) const noexcept;

    // Factors of one sample's step, from the sample rate, the release and the threshold.
    struct Step
    {
        double perCapacitance = 0.0;
        double release = 0.0;
        double bleed = 0.0;
        double leak = 0.0;
        double firstStageOffset = 0.0;
    };

    Step step;

    // Tables shared by every instance, held here so the per-sample path skips the first-use checks.
    const Analog::DiodeWithResistorTable* feedbackTable;
    const Analog::PathTable* controlTable;

    float range = 60.0f;
    double sampleRate = 44100.0;
    double dt = 1.0 / 44100.0;
    double holdSmoothing = 0.98;
    double detectorRate = 44100.0;
    float highPassCoefficient = 0.99f;
    float envelopeCoefficient[2] { 0.0f, 0.0f };
    Circuit circuit;
    double thresholdVolts = 0.0;
    double controlGain = 1.0;
    double kneeDb = 0.0;
    double releaseScale = 1.0;
    float lastRatio = -1.0f;
};
} // namespace Voice
