#include "engine/dynamics/Compressor.h"

#include "engine/dynamics/ControlDiode.h"
#include "engine/dynamics/KneeSearch.h"
#include "engine/dynamics/SideChainDetector.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Voice
{
namespace
{
// Feedback of the second stage: a diode bridged by 30.1 kΩ.
constexpr double feedbackResistance = 30100.0;
// Input resistor from the threshold voltage, in ohms.
constexpr double thresholdResistance = 100000.0;
// Bias resistor from the -15 V supply, in ohms.
constexpr double biasResistance = 1000000.0;
// Load of the second stage's input, in ohms.
constexpr double inputLoad = 1690.0;
// Negative supply, in volts.
constexpr double negativeSupply = -15.0;
// What the second stage's input draws per volt from the detector: its threshold, bias and load resistors.
constexpr double secondStageConductance = 1.0 / thresholdResistance + 1.0 / biasResistance + 1.0 / inputLoad;

// Fast timing cell: 1 µF bridged by 100 kΩ.
constexpr double fastCapacitance = 1e-6;
constexpr double fastResistance = 100000.0;
// Slow timing cell: 10 µF bridged by 1 MΩ, in series with the fast one.
constexpr double slowCapacitance = 1e-5;
constexpr double slowResistance = 1000000.0;
// The two cells' bridging resistors in series: what a settled network leaks through, in ohms.
constexpr double settledLeak = fastResistance + slowResistance;
// Neither path carries more than this, in amperes.
constexpr double pathCurrentLimit = 0.025;

// Threshold voltage per dB of threshold shift: 1 / (0.0061 V/dB times the second stage's gain).
constexpr double thresholdDbPerVolt = 2.577834315413342;
// Detector voltage of silence (-150 dB), which the network is settled for when the stage starts.
constexpr double silentDetectorVolts = -0.6569699813842774;
// The detector's release at a release scale of 1, in ms.
constexpr float unitReleaseMs = detectorTimeMs;
// The reduction at which a threshold is said to be reached, in dB.
constexpr double kneeReductionDb = 0.5;

constexpr int bisectionSteps = 60;
constexpr double kneeSearchLow = -250.0;
constexpr double kneeSearchHigh = 250.0;
// The knee of a control path that never reaches 0.5 dB: far above any level.
constexpr double noKneeDb = 1000.0;

double reductionAt (float levelDb, double thresholdVolts, double gain) noexcept
{
    const auto drive = Compressor::secondStage (detectorVolts (levelDb), thresholdVolts);
    return ControlDiode::reductionDb (Compressor::settledTiming (drive) * gain);
}

// Level at which the settled circuit at zero threshold voltage reaches 0.5 dB of reduction.
double kneeFor (double gain) noexcept
{
    return searchKneeLevel (kneeSearchLow, kneeSearchHigh, bisectionSteps, true,
                            [gain] (float level) { return reductionAt (level, 0.0, gain) > kneeReductionDb; });
}

double coefficientFor (double milliseconds, double rate) noexcept
{
    return std::exp (-1.0 / (std::max (milliseconds, 0.001) * 0.001 * rate));
}
} // namespace

Compressor::Compressor()
    : chargeTable (&chargePath()),
      dischargeTable (&dischargePath()),
      controlTable (&ControlDiode::table()),
      feedbackTable (&secondStageFeedback())
{
    hardwareSlope();
}

const Analog::DiodeWithResistorTable& Compressor::secondStageFeedback()
{
    static const Analog::DiodeWithResistorTable feedback (feedbackResistance);
    return feedback;
}

double Compressor::secondStage (double volts, double threshold) noexcept
{
    const auto& feedback = secondStageFeedback();
    const auto amps = (threshold - volts) / thresholdResistance + (negativeSupply - volts) / biasResistance
                      - volts / inputLoad;
    return Analog::clampToRails (volts - feedback.voltageFor (amps));
}

const Analog::PathTable& Compressor::chargePath()
{
    static const Analog::PathTable t ([] (double amps)
                                      { return 100.0 * amps + Analog::diodeVoltage (amps) + Analog::parallelVoltage (amps, 1000.0); });
    return t;
}

const Analog::PathTable& Compressor::dischargePath()
{
    static const Analog::PathTable t ([] (double amps)
                                      { return 10000.0 * amps + Analog::parallelVoltage (amps, 100000.0) + Analog::diodeVoltage (amps); });
    return t;
}

double Compressor::settledTiming (double drive) noexcept
{
    const auto& charge = chargePath();
    const auto& discharge = dischargePath();
    auto lo = -Analog::rail;
    auto hi = Analog::rail;

    for (int step = 0; step < bisectionSteps; ++step)
    {
        const auto s = (lo + hi) / 2.0;
        // Only one of the paths conducts at a time; the other carries exactly nothing.
        const auto across = drive - s;
        const auto net = across > 0.0 ? charge.currentAt (across) - 0.0 : 0.0 - discharge.currentAt (s - drive);

        if (net > s / settledLeak)
            lo = s;
        else
            hi = s;
    }

    return (lo + hi) / 2.0;
}

double Compressor::hardwareSlope()
{
    static const double slope = []
    {
        const auto knee = kneeFor (1.0);
        return (reductionAt ((float) (knee + 20.0), 0.0, 1.0) - reductionAt ((float) (knee + 10.0), 0.0, 1.0)) / 10.0;
    }();

    return slope;
}

void Compressor::prepare (double newSampleRate)
{
    hardwareSlope();

    sampleRate = newSampleRate;
    detectorRate = newSampleRate;
    subStep = 1.0 / (4.0 * newSampleRate);
    fastStep = subStep / fastCapacitance;
    fastKeep = 1.0 - fastStep / fastResistance;
    slowStep = subStep / slowCapacitance;
    slowKeep = 1.0 - slowStep / slowResistance;
    cellsStep = fastStep + slowStep;
    fastKeepTwice = fastKeep * fastKeep;
    slowKeepTwice = slowKeep * slowKeep;
    keptStep = fastStep * fastKeep + slowStep * slowKeep;
    highPassCoefficient = MeanSquareDetector::highPassFor (newSampleRate);

    std::fill (std::begin (circuit.envelope), std::end (circuit.envelope), 0.0f);
    std::fill (std::begin (circuit.highPassIn), std::end (circuit.highPassIn), 0.0f);
    std::fill (std::begin (circuit.highPassOut), std::end (circuit.highPassOut), 0.0f);

    makeup.reset (newSampleRate, 0.05);
    makeupStarted = false;
    lastRatio = -1.0f;
    settleTimingNetwork();
}

void Compressor::settleTimingNetwork() noexcept
{
    const auto settled = settledTiming (secondStage (silentDetectorVolts, thresholdVolts));
    circuit.slowCellVoltage = settled * slowResistance / settledLeak;
    circuit.fastCellVoltage = settled - circuit.slowCellVoltage;
}

void Compressor::reset() noexcept
{
    std::fill (std::begin (circuit.envelope), std::end (circuit.envelope), 0.0f);
    std::fill (std::begin (circuit.highPassIn), std::end (circuit.highPassIn), 0.0f);
    std::fill (std::begin (circuit.highPassOut), std::end (circuit.highPassOut), 0.0f);
    settleTimingNetwork();
}

void Compressor::setParameters (float threshold, float ratio, float attackMs, float releaseMs, float makeupDb) noexcept
{
    if (ratio != lastRatio)
    {
        lastRatio = ratio;
        const auto k = (1.0 - 1.0 / std::max ((double) ratio, 1.0)) / hardwareSlope();
        controlGain = std::max (k, 0.0);
        kneeDb = k > 0.0 ? kneeFor (k) : noKneeDb;
    }

    thresholdVolts = ((double) threshold - kneeDb) / thresholdDbPerVolt;
    secondStageOffset = thresholdVolts / thresholdResistance + negativeSupply / biasResistance;

    const auto r = std::max (releaseMs, 0.001f) / 100.0f;
    releaseScale = r;
    dischargeShare = 1.0 / releaseScale;
    const auto releaseTimeMs = r * unitReleaseMs;

    envelopeCoefficient[0] = (float) coefficientFor (attackMs, detectorRate);
    envelopeCoefficient[1] = (float) coefficientFor (releaseTimeMs, detectorRate);

    if (! makeupStarted)
    {
        makeup.setCurrentAndTargetValue (makeupDb);
        makeupStarted = true;
    }

    makeup.setTargetValue (makeupDb);
}

forcedinline double Compressor::driveFor (float levelDb) const noexcept
{
    // The second stage as in secondStage, its fixed input currents summed beforehand.
    const auto volts = detectorVolts (levelDb);
    const auto stageAmps = secondStageOffset - volts * secondStageConductance;
    return Analog::clampToRails (volts - feedbackTable->voltageFor (stageAmps));
}

forcedinline double Compressor::stepNetwork (Circuit& c, double drive) const noexcept
{
    const auto& charge = *chargeTable;
    const auto& discharge = *dischargeTable;

    // Only one of the paths conducts at a time; the other carries exactly nothing. On the charging path's
    // hinted segment the current is its line at the voltage across the paths, and that voltage is the drive
    // less the cells' voltages, which are what the cells kept of theirs plus what the sub-steps' currents
    // added. So the line is taken apart over those terms, the newest current last: the next current then
    // waits on one product, one difference and the limit after the current before, not on the cells' update,
    // the voltage and the line in turn. The voltage itself still picks the path and the segment.
    const auto currentFor = [&] (double across, auto&& onSegment)
    {
        return across > 0.0 ? std::min (pathCurrentLimit, charge.currentNear (across, c.chargeSegment, onSegment))
                            : -std::min (pathCurrentLimit, discharge.currentNear (-across, c.dischargeSegment)) * dischargeShare;
    };

    const auto fast0 = c.fastCellVoltage;
    const auto slow0 = c.slowCellVoltage;
    const auto cells0 = fast0 + slow0;
    const auto i0 = currentFor (drive - cells0, [&] (double b, double m) { return (b + m * drive) - m * cells0; });

    const auto kept0 = fast0 * fastKeep + slow0 * slowKeep;
    const auto fast1 = fast0 * fastKeep + fastStep * i0;
    const auto slow1 = slow0 * slowKeep + slowStep * i0;
    const auto i1 = currentFor ((drive - kept0) - cellsStep * i0,
                                [&] (double b, double m) { return ((b + m * drive) - m * kept0) - (m * cellsStep) * i0; });

    const auto kept1 = fast1 * fastKeep + slow1 * slowKeep;
    const auto keptTwice0 = fast0 * fastKeepTwice + slow0 * slowKeepTwice;
    const auto fast2 = fast1 * fastKeep + fastStep * i1;
    const auto slow2 = slow1 * slowKeep + slowStep * i1;
    const auto i2 = currentFor ((drive - kept1) - cellsStep * i1, [&] (double b, double m)
                                { return (((b + m * drive) - m * keptTwice0) - (m * keptStep) * i0) - (m * cellsStep) * i1; });

    const auto kept2 = fast2 * fastKeep + slow2 * slowKeep;
    const auto keptTwice1 = fast1 * fastKeepTwice + slow1 * slowKeepTwice;
    const auto fast3 = fast2 * fastKeep + fastStep * i2;
    const auto slow3 = slow2 * slowKeep + slowStep * i2;
    const auto i3 = currentFor ((drive - kept2) - cellsStep * i2, [&] (double b, double m)
                                { return (((b + m * drive) - m * keptTwice1) - (m * keptStep) * i1) - (m * cellsStep) * i2; });

    c.fastCellVoltage = fast3 * fastKeep + fastStep * i3;
    c.slowCellVoltage = slow3 * slowKeep + slowStep * i3;
    return c.fastCellVoltage + c.slowCellVoltage;
}

forcedinline float Compressor::reductionFor (double network, std::size_t& controlSegment) const noexcept
{
    return (float) ControlDiode::reductionDb (*controlTable, network * controlGain, controlSegment);
}

forcedinline float Compressor::gainExponent (float makeupDb, float reduction) noexcept
{
    return (makeupDb - reduction) * 0.05f;
}

forcedinline float Compressor::gainFor (Circuit& c, float makeupDb, float reduction) const noexcept
{
    const auto exponent = gainExponent (makeupDb, reduction);

    if (exponent != c.gainExponent)
    {
        c.gainExponent = exponent;
        c.gain = powerOfTen (exponent);
    }

    return c.gain;
}

void Compressor::applyGains (const float* exponents, float* left, float* right, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const auto gain = powerOfTen (exponents[i]);
        left[i] *= gain;
        right[i] *= gain;
    }
}

forcedinline float Compressor::processPair (Circuit& c, float makeupDb, float& left, float& right) const noexcept
{
    const auto levelDb = MeanSquareDetector::levelDb (left, right, highPassCoefficient, envelopeCoefficient,
                                                      c.envelope, c.highPassIn, c.highPassOut);
    const auto g = reductionFor (stepNetwork (c, driveFor (levelDb)), c.controlSegment);
    const auto gain = gainFor (c, makeupDb, g);
    left *= gain;
    right *= gain;
    return g;
}

float Compressor::process (float& left, float& right) noexcept
{
    return processPair (circuit, makeup.getNextValue(), left, right);
}

double Compressor::settledReductionDb (float levelDb) const noexcept
{
    return reductionAt (levelDb, thresholdVolts, controlGain);
}

float Compressor::processBlock (float* left, float* right, int numSamples) noexcept
{
    // Every sample's work is one long dependent chain, of which only the detector and the timing network
    // carry over to the next sample. So the parts of a sample run in the same loop but on different
    // samples: the detector a stretch ahead, so that the logarithms of a whole stretch are worked out side
    // by side; the second stage on the levels of the stretch; the network behind it, and the reduction
    // behind that, each part on values the loop finished a few samples before. The processor then overlaps
    // the network's chain with the independent work around it. The gains, which move with nearly every
    // sample, are then worked out and applied side by side once a stretch's reductions are in.
    constexpr int stretch = 32;
    constexpr int lag = 4;
    constexpr int ringSize = 8;
    constexpr int ringMask = ringSize - 1;
    static_assert (ringSize > lag);
    float exponents[stretch];
    double drives[ringSize];
    double networks[ringSize];

    auto c = circuit;
    auto largest = 0.0f;
    const auto smoothing = makeup.isSmoothing();
    const auto makeupTarget = makeup.getTargetValue();

    DetectorAhead<stretch> detector (left, right, numSamples, highPassCoefficient, envelopeCoefficient, c.envelope,
                                     c.highPassIn, c.highPassOut);

    for (int t = 0; t < numSamples + 2 * lag; ++t)
    {
        if (t < numSamples)
            drives[t & ringMask] = driveFor (detector.levelAt (t));

        if (const auto u = t - lag; u >= 0 && u < numSamples)
            networks[u & ringMask] = stepNetwork (c, drives[u & ringMask]);

        if (const auto w = t - 2 * lag; w >= 0)
        {
            const auto g = reductionFor (networks[w & ringMask], c.controlSegment);
            largest = std::max (largest, g);
            const auto i = w & (stretch - 1);
            exponents[i] = gainExponent (smoothing ? makeup.getNextValue() : makeupTarget, g);

            if (i == stretch - 1 || w == numSamples - 1)
                applyGains (exponents, left + (w - i), right + (w - i), i + 1);
        }
    }

    circuit = c;
    return largest;
}
} // namespace Voice
