#pragma once

#include "engine/dynamics/AnalogNetwork.h"
#include "engine/dynamics/SideChainDetector.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace Voice
{
// The compressor: a model of its two-stage side-chain circuit. The detected level drives an op-amp stage
// with a diode in its feedback, whose output charges a two-cell timing network through diode paths; the
// network's voltage drives the control element.
class Compressor
{
public:
    Compressor();

    // Output voltage of the second stage for a detector voltage and a threshold voltage.
    static double secondStage (double volts, double thresholdVolts) noexcept;
    // The voltage the timing network settles at when the second stage holds this output.
    static double settledTiming (double drive) noexcept;
    // 100 Ω, a diode and a diode bridged by 1 kΩ, in series: how the network charges.
    static const Analog::PathTable& chargePath();
    // 10 kΩ, a diode bridged by 100 kΩ and a diode, in series: how the network discharges.
    static const Analog::PathTable& dischargePath();
    // Settled reduction per dB between 10 and 20 dB above the circuit's own knee, at unit control gain.
    static double hardwareSlope();

    void prepare (double sampleRate);
    void reset() noexcept;
    void setParameters (float threshold, float ratio, float attackMs, float releaseMs, float makeupDb) noexcept;

    // One sample pair in place; returns the gain reduction in dB (>= 0).
    float process (float& left, float& right) noexcept;

    // A run of sample pairs in place, exactly as process() one pair after another; returns the largest
    // reduction.
    float processBlock (float* left, float* right, int numSamples) noexcept;

    // The reduction in dB the circuit settles at, at the present settings, for a detector level held
    // at levelDb (mean square, dB): the stage's static curve.
    double settledReductionDb (float levelDb) const noexcept;

private:
    // The tests' plain reference steps the same circuit the straightforward way, to bound what the fast
    // paths change to rounding.
    friend struct PlainSideChain;

    void settleTimingNetwork() noexcept;
    static const Analog::DiodeWithResistorTable& secondStageFeedback();

    // Everything one sample pair carries over to the next.
    struct Circuit
    {
        float envelope[2] { 0.0f, 0.0f };
        float highPassIn[2] { 0.0f, 0.0f };
        float highPassOut[2] { 0.0f, 0.0f };
        double fastCellVoltage = 0.0;
        double slowCellVoltage = 0.0;
        // The segments of the two paths and of the control element the last sub-step used.
        std::size_t chargeSegment = 1;
        std::size_t dischargeSegment = 1;
        std::size_t controlSegment = 1;
        // The last exponent of the output gain and its power of ten: a sample pair only recomputes the gain
        // when it moves.
        float gainExponent = 0.0f;
        float gain = 1.0f;
    };

    // The steps of one sample pair, on a circuit held outside the object, so that a block keeps it in
    // registers: the second stage's output for a detector level; the timing network's four sub-steps
    // towards it, which return the network's voltage; the reduction that voltage gives; the output gain.
    double driveFor (float levelDb) const noexcept;
    double stepNetwork (Circuit& c, double drive) const noexcept;
    float reductionFor (double network, std::size_t& controlSegment) const noexcept;
    float gainFor (Circuit& c, float makeupDb, float reduction) const noexcept;
    static float gainExponent (float makeupDb, float reduction) noexcept;
    // The gains of a run of exponents applied side by side, for a block whose gains move with every sample.
    static void applyGains (const float* exponents, float* left, float* right, int numSamples) noexcept;
    float processPair (Circuit& c, float makeupDb, float& left, float& right) const noexcept;

    // Tables shared by every instance, held here so the per-sample path skips the first-use checks.
    const Analog::PathTable* chargeTable;
    const Analog::PathTable* dischargeTable;
    const Analog::PathTable* controlTable;
    const Analog::DiodeWithResistorTable* feedbackTable;

    double sampleRate = 44100.0;
    double subStep = 1.0 / (4.0 * 44100.0);
    double detectorRate = 44100.0;
    float highPassCoefficient = 0.99f;
    float envelopeCoefficient[2] { 0.0f, 0.0f };
    Circuit circuit;
    double thresholdVolts = 0.0;
    // The second stage's input current apart from what the detector voltage draws.
    double secondStageOffset = 0.0;
    double controlGain = 1.0;
    double kneeDb = 0.0;
    double releaseScale = 1.0;
    // What one sub-step does to each cell, folded into constants: the share of the current it takes and
    // the share of the cell's voltage its resistor lets go of.
    double dischargeShare = 1.0;
    double fastStep = 1.0;
    double fastKeep = 1.0;
    double slowStep = 1.0;
    double slowKeep = 1.0;
    // Both cells' steps together: what a sub-step's current adds to the voltage across the paths.
    double cellsStep = 1.0;
    // Two sub-steps at once: the share of each cell's voltage kept, and what the earlier sub-step's
    // current adds to the voltage across the paths after the later one.
    double fastKeepTwice = 1.0;
    double slowKeepTwice = 1.0;
    double keptStep = 1.0;
    float lastRatio = -1.0f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> makeup;
    bool makeupStarted = false;
};
} // namespace Voice
