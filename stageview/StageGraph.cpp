#include "stageview/StageGraph.h"

#include "components/EqCurve.h"
#include "kit/Palettes.h"
#include "kit/Recess.h"
#include "kit/WindowSettings.h"

#include <cmath>
#include <complex>

namespace
{
using P = ChainParameter::Index;

const juce::String settingsScope = "Tarvik";

// Traces live between these levels, in dB.
constexpr float floorDb = -90.0f, ceilingDb = 2.0f;
// Attack and release of the traces, the peak trace's hold and fall, in seconds and dB/s.
constexpr float attackSeconds = 0.04f, releaseSeconds = 0.3f, peakHoldSeconds = 1.5f, peakFallPerSecond = 12.0f;
// Rings quiet this long are fed zeros, so the spectra fall away rather than freeze.
constexpr float idleAfterSeconds = 0.1f;

// The stages' on/off fade; activities rise and fall; levels fall, holds wait then fall (s, dB/s).
constexpr float fadeSeconds = 0.08f, riseSeconds = 0.03f, fallPerSecond = 4.0f;
constexpr float levelFallPerSecond = 24.0f, levelHoldSeconds = 1.5f, holdFallPerSecond = 20.0f;
constexpr float limiterHoldSeconds = 0.15f, limiterFallPerSecond = 20.0f;

// The Clarify bands: their centres in Hz and their quality.
constexpr float clarifyCentres[4] { 170.0f, 250.0f, 370.0f, 550.0f };
constexpr float clarifyQuality = 1.6f;

// Plot geometry: the top margin and the frequency labels' strip under the plot.
constexpr float plotTop = 6.0f, labelStrip = 20.0f;
} // namespace

StageGraph::StageGraph (VoiceProcessor& p) : processor (p), dots (p.apvts)
{
    inputShape.fill (floorDb);
    outputShape.fill (floorDb);
    peakShape.fill (floorDb);
    fine = pelk::settings::flagFor (settingsScope, "stageViewFine", true);

    for (int i = 0; i < ChainParameter::count; ++i)
        parameters[(size_t) i] = processor.parameterSource (ChainParameter::ids[i]);

    setOpaque (true);
    setInterceptsMouseClicks (true, false);

    // What an earlier opening left in the rings is stale; the audio thread feeds them from now on.
    processor.inputFifo.empty();
    processor.outputFifo.empty();
    processor.stageViewOpen.exchange (true);
}

StageGraph::~StageGraph()
{
    processor.stageViewOpen.exchange (false);
    background = {};
}

bool StageGraph::take (pelk::AudioFifo& fifo, StageAnalyser& analyser)
{
    auto any = false;

    for (;;)
    {
        const auto n = fifo.pull (takeBuffer, takeBlock);

        if (n <= 0)
            return any;

        analyser.append (takeBuffer, n);
        any = true;
    }
}

void StageGraph::updateShape (float seconds, double sampleRate)
{
    const auto gotIn = take (processor.inputFifo, inputAnalyser);
    const auto gotOut = take (processor.outputFifo, outputAnalyser);

    if (gotIn || gotOut)
    {
        idleSeconds = 0.0f;
    }
    else
    {
        idleSeconds += seconds;

        if (idleSeconds > idleAfterSeconds)
        {
            const auto n = (int) (seconds * sampleRate);

            for (auto* analyser : { &inputAnalyser, &outputAnalyser })
            {
                analyser->makeRing();

                if (n >= 0)
                    analyser->append (silence, juce::jmin (n, takeBlock - 1) + 1);
            }
        }
    }

    inputAnalyser.analyse (sampleRate);
    outputAnalyser.analyse (sampleRate);

    const auto attack = 1.0f - std::exp (seconds / -attackSeconds);
    const auto release = 1.0f - std::exp (seconds / -releaseSeconds);

    for (auto [analyser, shape] : { std::pair { &inputAnalyser, &inputShape }, std::pair { &outputAnalyser, &outputShape } })
    {
        const auto* bands = analyser->bands;

        for (int i = 0; i < numBands; ++i)
        {
            auto power = bands[i];

            // SMOOTH: the mean of five bands, the end bands repeated past the edges.
            if (! fine)
            {
                power = 0.0f;

                for (int j = i - 2; j <= i + 2; ++j)
                    power += 0.2f * bands[juce::jlimit (0, numBands - 1, j)];
            }

            const auto d = 10.0f * std::log10 (juce::jmax (power, 1.0e-10f));
            const auto target = d < floorDb ? floorDb : juce::jmin (d, ceilingDb);
            auto& value = (*shape)[(size_t) i];
            value += (target - value) * (target > value ? attack : release);
        }
    }

    for (size_t i = 0; i < (size_t) numBands; ++i)
    {
        if (outputShape[i] >= peakShape[i])
        {
            peakShape[i] = outputShape[i];
            peakAge[i] = 0.0f;
        }
        else
        {
            peakAge[i] += seconds;

            if (peakAge[i] > peakHoldSeconds)
                peakShape[i] = juce::jmax (peakShape[i] - peakFallPerSecond * seconds, outputShape[i]);
        }
    }
}

void StageGraph::updateStages (float seconds)
{
    // Stage indices of the readings: 0 de-esser, 1 expander, 2 compressor, 3 EQ, 4 limiter.
    float reduction[5];

    for (int k = 0; k < 5; ++k)
        reduction[k] = processor.viewGainReduction[k].exchange (0.0f);

    float cut[4];

    for (int j = 0; j < 4; ++j)
        cut[j] = processor.viewClarifyCut[j].load();

    const auto inPeak = processor.viewInputPeak.exchange (0.0f);
    const auto outPeak = processor.viewOutputPeak.exchange (0.0f);

    refreshSettings();

    // Each light's switch: 0 expander, 1 compressor, 2 limiter, 3 input, 4 EQ, 5 de-esser.
    static constexpr P switches[6] { P::expanderOn, P::compressorOn, P::limiterOn, P::inputOn, P::eqOn, P::deEsserOn };
    const auto fade = 1.0f - std::exp (seconds / -fadeSeconds);
    const auto bypassed = raw (P::bypass) > 0.5f;

    for (int light = 0; light < 6; ++light)
    {
        const auto target = ! bypassed && raw (switches[light]) > 0.5f ? 1.0f : 0.0f;
        stageAmounts[light] += (target - stageAmounts[light]) * fade;
    }

    const auto rise = 1.0f - std::exp (seconds / -riseSeconds);
    const auto fall = 1.0f - std::exp (-fallPerSecond * seconds);
    const auto follow = [rise, fall] (float& x, float target) { x += (target - x) * (x < target ? rise : fall); };

    follow (stageActivity[0], reduction[1] * stageAmounts[0]);
    follow (stageActivity[1], reduction[2] * stageAmounts[1]);
    follow (stageActivity[5], reduction[0] * stageAmounts[5]);

    for (int j = 0; j < 4; ++j)
        follow (clarifyCuts[j], cut[j] * stageAmounts[3]);

    const auto moveLevel = [seconds] (float& level, float peak)
    {
        const auto l = juce::jmax (20.0f * std::log10 (juce::jmax (peak, 1.0e-5f)), -100.0f);
        level = l > level ? l : juce::jmax (level - levelFallPerSecond * seconds, l);
    };

    moveLevel (inputLevel, inPeak);
    moveLevel (outputLevel, outPeak);

    const auto moveHold = [seconds] (float& hold, float& age, float level)
    {
        if (level >= hold)
        {
            hold = level;
            age = 0.0f;
            return;
        }

        age += seconds;

        if (age > levelHoldSeconds)
            hold = juce::jmax (hold - holdFallPerSecond * seconds, level);
    };

    moveHold (inputPeakHold, inputPeakAge, inputLevel);
    moveHold (outputPeakHold, outputPeakAge, outputLevel);

    // The limiter's reduction is held a moment, so a single grab stays readable.
    const auto limiting = reduction[4] * stageAmounts[2];

    if (limiting > 0.1f && limiting >= 0.8f * stageActivity[2])
    {
        stageActivity[2] = juce::jmax (limiting, stageActivity[2]);
        limiterHoldAge = 0.0f;
    }
    else
    {
        limiterHoldAge += seconds;

        if (limiterHoldAge > limiterHoldSeconds)
            stageActivity[2] = juce::jmax (stageActivity[2] - limiterFallPerSecond * seconds, 0.0f);
    }
}

void StageGraph::refreshSettings()
{
    for (int b = 0; b < 3; ++b)
    {
        eqBands[b].frequency = raw (ChainParameter::eqFrequency[b]);
        eqBands[b].bandwidth = raw (ChainParameter::eqBandwidth[b]);
        eqBands[b].gainDb = raw (ChainParameter::eqGain[b]);
    }

    highPassOn = raw (P::eqHighPass) > 0.5f;
    highPassFrequency = raw (P::eqHighPassFrequency);
    deEsserFrequency = raw (P::deEsserFrequency);
    clarifyAmount = raw (P::inputOn) > 0.5f ? raw (P::inputClarify) : 0.0f;
}

float StageGraph::clarifyDbAt (float frequency) const
{
    auto sum = 0.0f;

    for (int k = 0; k < 4; ++k)
    {
        const auto depth = 1.0f - std::pow (10.0f, -clarifyCuts[k] / 20.0f);

        if (depth <= 0.0001f)
            continue;

        // A band-pass of value 1 at its centre, taken away in proportion: exactly -cut dB there.
        const auto r = frequency / clarifyCentres[k];
        const std::complex<float> jr { 0.0f, r / clarifyQuality };
        const auto bandPass = jr / (std::complex<float> { 1.0f - r * r, 0.0f } + jr);
        sum += 20.0f * std::log10 (juce::jmax (std::abs (1.0f - depth * bandPass), 0.0001f));
    }

    return sum;
}

float StageGraph::eqDbAt (float frequency) const
{
    Voice::Equaliser::Settings settings;
    std::copy (std::begin (eqBands), std::end (eqBands), std::begin (settings.bands));
    settings.highPass = highPassOn;
    settings.highPassFrequency = highPassFrequency;
    return (float) EqCurve::responseAt (settings, frequency);
}

juce::String StageGraph::minus (float value)
{
    if (value <= -0.05f)
        return juce::String::charToString (0x2212) + juce::String (-value, 1);

    if (value >= 0.05f)
        return "+" + juce::String (value, 1);

    return "0.0";
}

const std::array<StageGraph::StageCurve, 6>& StageGraph::stageCurves()
{
    namespace colours = qvl::style::colours;

    static const std::array<StageCurve, 6> list { { { 0, "EXP", colours::expander, true },
                                                    { 1, "COMP", colours::compressor, true },
                                                    { 2, "LIM", colours::limiter, true },
                                                    { 3, "CLARIFY", colours::input, false },
                                                    { 4, "EQ", colours::equaliser, false },
                                                    { 5, "DE-ESS", colours::deEsser, false } } };
    return list;
}

juce::Path StageGraph::curve (const Shape& shape, juce::Rectangle<float> bounds, bool smooth) const
{
    const auto top = bounds.getY() + plotTop;
    const auto height = juce::jmax (juce::jmax (bounds.getBottom() - top, 0.0f) - labelStrip, 0.0f);

    auto value = [&] (int i)
    {
        const auto at = [&] (int j) { return shape[(size_t) juce::jlimit (0, numBands - 1, j)]; };
        return smooth ? 0.25f * at (i - 1) + 0.5f * at (i) + 0.25f * at (i + 1) : at (i);
    };

    auto point = [&] (int i)
    {
        const auto d = value (i);
        const auto c = d < -90.0f ? 80.0f : -10.0f - juce::jmin (-10.0f, d);
        return juce::Point<float> { bounds.getX() + bounds.getWidth() * ((float) i + 0.5f) / (float) numBands,
                                    top + height * c / 80.0f };
    };

    juce::Path path;
    path.preallocateSpace (3 * numBands + 8);

    auto current = point (0);
    path.startNewSubPath (bounds.getX(), current.y);

    for (int i = 0; i < numBands; ++i)
    {
        const auto next = i + 1 < numBands ? point (i + 1) : juce::Point<float> { bounds.getRight(), current.y };
        path.quadraticTo (current, (current + next) * 0.5f);
        current = next;
    }

    path.lineTo (bounds.getRight(), current.y);
    return path;
}

void StageGraph::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto w = bounds.getWidth(), h = bounds.getHeight();
    const auto plotHeight = juce::jmax (juce::jmax (h - plotTop, 0.0f) - labelStrip, 0.0f);

    // The still parts, drawn once per size and display scale.
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();

    if (! background.isValid() || ! juce::approximatelyEqual (backgroundScale, scale))
    {
        backgroundScale = scale;
        background = juce::Image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt (w * scale)),
                                  juce::jmax (1, juce::roundToInt (h * scale)), true);
        juce::Graphics still (background);
        still.addTransform (juce::AffineTransform::scale (scale));
        still.fillAll (qvl::style::colours::window);
        qvl::drawRecess (still, bounds, 2.8f);
    }

    g.drawImageTransformed (background, juce::AffineTransform::scale (w / (float) background.getWidth(),
                                                                      h / (float) background.getHeight()));

    juce::Graphics::ScopedSaveState clip (g);
    g.reduceClipRegion (juce::Rectangle<float> (0.0f, plotTop, w, plotHeight).getSmallestIntegerContainer());

    const auto smooth = ! fine;
    juce::Path dashed;
    juce::PathStrokeType (1.0f).createDashedStroke (dashed, curve (inputShape, bounds, smooth), std::array { 4.0f, 3.0f }.data(), 2);
    g.setColour (juce::Colour (0x4cc8cad2));
    g.fillPath (dashed);

    auto out = curve (outputShape, bounds, smooth);
    auto area = out;
    area.lineTo (w, h);
    area.lineTo (0.0f, h);
    area.closeSubPath();
    g.setColour (juce::Colour (0xbf2a2c33));
    g.fillPath (area);

    g.setColour (juce::Colour (0x59e8e8ec));
    g.strokePath (curve (peakShape, bounds, smooth), juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    g.setColour (juce::Colour (0xe6e8e8ec));
    g.strokePath (out, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void StageGraph::resized()
{
    background = {};
}
