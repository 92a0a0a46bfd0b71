#include "engine/dynamics/Expander.h"

#include "engine/dynamics/AnalogNetwork.h"
#include "engine/dynamics/ControlDiode.h"
#include "engine/dynamics/KneeSearch.h"
#include "engine/dynamics/SideChainDetector.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Voice
{
namespace
{
// Feedback of the first stage: a diode bridged by 158 kΩ.
constexpr double feedbackResistance = 158000.0;
// Input resistor from the detector, in ohms.
constexpr double inputResistance = 10000.0;
// Input resistor from the threshold voltage, in ohms.
constexpr double thresholdResistance = 499000.0;
// Bias resistor from the -15 V supply, in ohms.
constexpr double biasResistance = 2200000.0;
constexpr double negativeSupply = -15.0;

// Speed-up network: 13 kΩ into 4.7 µF from the detector voltage.
constexpr double speedUpResistance = 13000.0;
// Every timing capacitor of the expander, in farads.
constexpr double timingCapacitance = 4.7e-6;
// The hold capacitor charges at once up to this voltage.
constexpr double holdCeiling = 0.25;
// Release resistor of the hold capacitor at a release scale of 1, in ohms.
constexpr double releaseResistance = 30100.0;
// Resistor between the hold and bleed capacitors, in ohms.
constexpr double bleedResistance = 2490.0;
// Leak of the bleed capacitor to the negative supply, in ohms.
constexpr double bleedLeak = 1000000.0;
// Smoothing of the first stage's output, in seconds.
constexpr double stageSmoothingSeconds = 0.0011703;

// The inverter between the hold capacitor and the control path: gain 84/79, offset 75/79 V.
constexpr double inverterGain = 1.0632911392405062;
constexpr double inverterOffset = 0.9493670886075949;
// Bias of the control path, in volts.
constexpr double controlBias = 0.45;

// Threshold voltage per dB of threshold shift.
constexpr double thresholdDbPerVolt = 3.0198818683722766;
// The reduction at which a threshold is said to be reached, in dB.
constexpr double kneeReductionDb = 0.5;
// A range at or above this never limits the reduction.
constexpr float fullRangeDb = 59.95f;

constexpr int bisectionSteps = 60;
constexpr double kneeSearchLow = -250.0;
constexpr double kneeSearchHigh = 150.0;
// The knee of a control path with no gain: below any level.
constexpr double noKneeDb = -1000.0;

const Analog::DiodeWithResistorTable& feedbackPair()
{
    static const Analog::DiodeWithResistorTable feedback (feedbackResistance);
    return feedback;
}

// The first stage's input current: everything but the diode pair.
double firstStageAmps (double volts, double extraAmps, double threshold) noexcept
{
    return volts / inputResistance + extraAmps - (threshold - volts) / thresholdResistance
           - (negativeSupply - volts) / biasResistance;
}

// The first stage's input conductance from the detector: its input, threshold and bias resistors.
constexpr double firstStageConductance = 1.0 / inputResistance + 1.0 / thresholdResistance + 1.0 / biasResistance;

double controlVolts (double held, double gain) noexcept
{
    return Analog::clampToRails ((-controlBias - (held * inverterGain + inverterOffset)) * gain + controlBias);
}

double reductionAt (float levelDb, double thresholdVolts, double gain) noexcept
{
    const auto held = std::min (holdCeiling, Expander::firstStage (detectorVolts (levelDb), 0.0, thresholdVolts));
    return ControlDiode::reductionDb (controlVolts (held, gain));
}

// Level at which the settled circuit at zero threshold voltage has come down to 0.5 dB of reduction.
double kneeFor (double gain) noexcept
{
    return searchKneeLevel (kneeSearchLow, kneeSearchHigh, bisectionSteps, false,
                            [gain] (float level) { return reductionAt (level, 0.0, gain) > kneeReductionDb; });
}
} // namespace

Expander::Expander()
    : feedbackTable (&feedbackPair()),
      controlTable (&ControlDiode::table())
{
    hardwareSlope();
}

double Expander::firstStage (double volts, double extraAmps, double threshold) noexcept
{
    return Analog::clampToRails (volts + feedbackPair().voltageFor (firstStageAmps (volts, extraAmps, threshold)));
}

double Expander::hardwareSlope()
{
    static const double slope = []
    {
        const auto knee = kneeFor (1.0);
        return (reductionAt ((float) (knee - 20.0), 0.0, 1.0) - reductionAt ((float) (knee - 10.0), 0.0, 1.0)) / 10.0;
    }();

    return slope;
}

void Expander::prepare (double newSampleRate)
{
    hardwareSlope();

    sampleRate = newSampleRate;
    detectorRate = newSampleRate;
    dt = 1.0 / newSampleRate;
    holdSmoothing = std::exp (dt / -stageSmoothingSeconds);
    highPassCoefficient = MeanSquareDetector::highPassFor (newSampleRate);
    lastRatio = -1.0f;
    updateStep();
    reset();
}

void Expander::updateStep() noexcept
{
    step.perCapacitance = dt / timingCapacitance;
    step.release = step.perCapacitance / (releaseResistance * releaseScale);
    step.bleed = step.perCapacitance / bleedResistance;
    step.leak = step.perCapacitance / bleedLeak;
    step.firstStageOffset = -thresholdVolts / thresholdResistance - negativeSupply / biasResistance;
}

void Expander::reset() noexcept
{
    std::fill (std::begin (circuit.envelope), std::end (circuit.envelope), 0.0f);
    std::fill (std::begin (circuit.highPassIn), std::end (circuit.highPassIn), 0.0f);
    std::fill (std::begin (circuit.highPassOut), std::end (circuit.highPassOut), 0.0f);
    circuit.speedUpVoltage = 0.0;
    circuit.holdVoltage = 0.0;
    circuit.bleedVoltage = 0.0;
    circuit.stageVoltage = 0.0;
}

void Expander::setParameters (float threshold, float ratio, float attackMs, float releaseMs, float newRange) noexcept
{
    if (ratio != lastRatio)
    {
        lastRatio = ratio;
        const auto k = ((double) ratio - 1.0) / hardwareSlope();
        controlGain = std::max (k, 0.0);
        kneeDb = k > 0.0 ? kneeFor (k) : noKneeDb;
    }

    thresholdVolts = ((double) threshold - kneeDb) / thresholdDbPerVolt;

    const auto c = (float) std::exp (-1.0 / (std::max ((double) attackMs, 0.001) * 0.001 * detectorRate));
    envelopeCoefficient[0] = c;
    envelopeCoefficient[1] = c;

    releaseScale = (double) (std::max (releaseMs, 0.001f) / unitReleaseMs);
    updateStep();
    range = newRange;
}

float Expander::limitToRange (float g, float r) noexcept
{
    if (r >= fullRangeDb)
        return g;

    // The corner is rounded over +-3 dB, less for small ranges, so the limit never bends sharply.
    const auto w = std::min (0.5f * r, 3.0f);

    if (g <= r - w)
        return g;

    if (g >= r + w)
        return r;

    const auto over = g - (r - w);
    return g - over * over / (4.0f * w);
}

forcedinline double Expander::firstStageFor (Circuit& c, float levelDb) const noexcept
{
    const auto v = detectorVolts (levelDb);

    // The same circuit steps as in firstStage and the timing network's equations, with every division
    // by a fixed resistance or capacitance folded into a factor worked out beforehand.
    const auto speedUpAmps = (v - c.speedUpVoltage) * (1.0 / speedUpResistance);
    c.speedUpVoltage += speedUpAmps * step.perCapacitance;

    const auto amps = v * firstStageConductance + speedUpAmps + step.firstStageOffset;
    return Analog::clampToRails (v + feedbackTable->voltageFor (amps));
}

forcedinline double Expander::holdFor (Circuit& c, double f) const noexcept
{
    const auto stage = f + holdSmoothing * (c.stageVoltage - f);
    c.stageVoltage = stage;

    // The hold capacitor charges at once or lets go; both are worked out, so no branch waits on the comparison.
    const auto hold = c.holdVoltage;
    const auto charged = std::min (holdCeiling, stage);
    const auto released = hold + ((stage - hold) * step.release + (c.bleedVoltage - hold) * step.bleed);
    const auto held = charged > hold ? charged : released;
    c.holdVoltage = held;

    c.bleedVoltage += (held - c.bleedVoltage) * step.bleed - (c.bleedVoltage - negativeSupply) * step.leak;
    return held;
}

forcedinline float Expander::reductionFor (double held, std::size_t& controlSegment) const noexcept
{
    return limitToRange ((float) ControlDiode::reductionDb (*controlTable, controlVolts (held, controlGain), controlSegment), range);
}

forcedinline void Expander::applyReduction (Circuit& c, float g, float& left, float& right) const noexcept
{
    if (g > 0.0f)
    {
        if (g != c.appliedReductionDb)
        {
            c.appliedReductionDb = g;
            c.gain = powerOfTen (-0.05f * g);
        }

        left *= c.gain;
        right *= c.gain;
    }
}

forcedinline float Expander::processPair (Circuit& c, float& left, float& right) const noexcept
{
    const auto levelDb = MeanSquareDetector::levelDb (left, right, highPassCoefficient, envelopeCoefficient,
                                                      c.envelope, c.highPassIn, c.highPassOut);
    const auto g = reductionFor (holdFor (c, firstStageFor (c, levelDb)), c.controlSegment);
    applyReduction (c, g, left, right);
    return g;
}

float Expander::process (float& left, float& right) noexcept
{
    return processPair (circuit, left, right);
}

double Expander::settledReductionDb (float levelDb) const noexcept
{
    return limitToRange ((float) reductionAt (levelDb, thresholdVolts, controlGain), range);
}

float Expander::processBlock (float* left, float* right, int numSamples) noexcept
{
    // Every sample's work is one long dependent chain, of which only the detector's envelope, the speed-up
    // network and the hold and bleed capacitors carry over to the next sample. So the parts of a sample run
    // in the same loop but on different samples, as in the compressor: the detector a stretch ahead, so
    // that the logarithms of a whole stretch are worked out side by side; the first stage on the levels of
    // the stretch; the hold network a few samples behind it; the reduction and the gain behind that. The
    // processor then overlaps the carried chains with each other and with the independent work around them.
    constexpr int stretch = 32;
    constexpr int lag = 4;
    constexpr int ringSize = 8;
    constexpr int ringMask = ringSize - 1;
    static_assert (ringSize > lag);
    double stages[ringSize];
    double helds[ringSize];

    auto c = circuit;
    auto largest = 0.0f;

    DetectorAhead<stretch> detector (left, right, numSamples, highPassCoefficient, envelopeCoefficient, c.envelope,
                                     c.highPassIn, c.highPassOut);

    for (int t = 0; t < numSamples + 2 * lag; ++t)
    {
        if (t < numSamples)
            stages[t & ringMask] = firstStageFor (c, detector.levelAt (t));

        if (const auto u = t - lag; u >= 0 && u < numSamples)
            helds[u & ringMask] = holdFor (c, stages[u & ringMask]);

        if (const auto w = t - 2 * lag; w >= 0)
        {
            const auto g = reductionFor (helds[w & ringMask], c.controlSegment);
            largest = std::max (largest, g);
            applyReduction (c, g, left[w], right[w]);
        }
    }

    circuit = c;
    return largest;
}
} // namespace Voice
