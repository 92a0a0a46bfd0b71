/*
 * Draws the stage view: the voice's input and output spectra, a peak trace, each stage's level or
 * tone curve with its tag, a hover readout, the draggable EQ dots and the SMOOTH/FINE switch.
 * updateShape drains the processor's two FIFOs into one analyser each and eases the band powers
 * into dB shapes; updateStages reads and clears the processor's atomic meter values and fades the
 * stage amounts and activities from the parameters. paint copies a cached still picture onto a
 * canvas, draws the moving traces and curves on it, and then draws tags, hover, dots and switch
 * directly. The mouse handlers find dots through eqDotAt, drive the dots' drag gestures and call
 * refreshSettings, so the curves follow a change at once.
 */
#include "stageview/StageGraph.h"

#include "components/EqCurve.h"
#include "engine/input/Clarify.h"
#include "engine/tone/DeEsser.h"
#include "kit/Fonts.h"
#include "kit/Palettes.h"
#include "kit/Recess.h"
#include "kit/WindowSettings.h"

#include <algorithm>
#include <cmath>

namespace
{
using P = ChainParameter::Index;
namespace colours = qvl::style::colours;

// The scope under which the SMOOTH/FINE choice is loaded and saved.
const juce::String settingsScope = "Tarvik";
// The typographic minus put before every negative readout here, rather than a hyphen.
const juce::String minusSign = juce::String::charToString (0x2212);

// Traces live between these levels, in dB.
constexpr float floorDb = -90.0f, ceilingDb = 2.0f;
// Attack and release of the traces, the peak trace's hold and fall, in seconds and dB/s.
constexpr float attackSeconds = 0.04f, releaseSeconds = 0.3f, peakHoldSeconds = 1.5f, peakFallPerSecond = 12.0f;
// Rings quiet this long are fed zeros, so the spectra fall away rather than freeze.
constexpr float idleAfterSeconds = 0.1f;

// The stages' on/off fade; activities rise and fall; levels fall, holds wait then fall (s, dB/s).
constexpr float fadeSeconds = 0.08f, riseSeconds = 0.03f, fallPerSecond = 4.0f;
constexpr float levelFallPerSecond = 24.0f, levelHoldSeconds = 1.5f, holdFallPerSecond = 20.0f;
// The limiter's activity waits 0.15 s after its last strong reading and then falls 20 dB per
// second towards zero.
constexpr float limiterHoldSeconds = 0.15f, limiterFallPerSecond = 20.0f;

// Plot geometry: the top margin and the frequency labels' strip under the plot.
constexpr float plotTop = 6.0f, labelStrip = 20.0f;
// The frequency axis: 20 Hz at the left edge, three decades to the right edge.
constexpr float lowestHz = 20.0f;
// ln 1000 spans three decades, so xOf maps 20 Hz to 0 and 20 kHz to the full width.
const float logSpan = std::log (1000.0f);
// The spectrum scale, -10 dB at the plot's top and 80 dB down at its bottom; the tone scale,
// +18 dB at the top and 42 dB down at the bottom.
constexpr float spectrumTop = -10.0f, spectrumSpan = 80.0f, toneTop = 18.0f, toneSpan = 42.0f;
// Tone curves are worked out this often across, in pixels.
constexpr float toneStep = 1.5f;
// The hit radius around each dot, passed to the dots' own hit test.
constexpr float dotRadius = 12.0f;
const float inputDashes[] { 4.0f, 3.0f };
const float combinedDashes[] { 2.0f, 2.5f };

// The plot loses the top margin and the label strip: a 300 px graph gives 300 - 6 - 20 = 274, and
// anything under 26 px gives 0.
float plotHeightOf (float height)
{
    return juce::jmax (juce::jmax (height - plotTop, 0.0f) - labelStrip, 0.0f);
}

// Example: 1 kHz across 600 px is 600 * ln 50 / ln 1000, about 340 px.
float xOf (float frequency, float width)
{
    return width * std::log (frequency / lowestHz) / logSpan;
}

// The inverse of xOf; a zero width divides by zero and gives a non-finite result, which the mouse
// handlers reject.
float frequencyAt (float x, float width)
{
    return lowestHz * std::pow (1000.0f, x / width);
}

// How far down the plot a level sits, in dB from its top; a level that is not a number sits at the top.
float spectrumDepth (float dB)
{
    // -10 dB sits at depth 0, -50 dB at 40, and anything below -90 dB is pinned at the full 80;
    // levels above -10 dB are held at the top.
    return dB < spectrumTop - spectrumSpan ? spectrumSpan : spectrumTop - juce::jmin (spectrumTop, dB);
}

// The same mapping on the tone scale: +18 dB is depth 0, 0 dB is 18, and anything below -24 dB is
// pinned at 42.
float toneDepth (float dB)
{
    return dB < toneTop - toneSpan ? toneSpan : toneTop - juce::jmin (toneTop, dB);
}

juce::Font font (float height)
{
    return qvl::style::fonts::printed (height, 1).withExtraKerningFactor (0.08f);
}

// A whole number of decibels, U+2212 before a negative one and "+" before a positive one when asked.
juce::String wholeDb (int value, bool plus)
{
    // -20 gives "−20", 6 with plus gives "+6", and 0 gives "0" either way.
    return value < 0 ? minusSign + juce::String (-value) : (plus && value > 0 ? "+" : "") + juce::String (value);
}

// A legend entry's text, the next entry's swatch and text, within a span: the widths as the
// first text's width leaves them.
struct LegendRow
{
    float first, rest, swatch, gap;
};

// Example with a span of 300 and a first text 30 px wide: first is 46, rest 254, swatch 14 and gap
// 6; in a tight span each later width shrinks to what is left.
LegendRow legendRow (const juce::Font& f, const juce::String& firstText, float span)
{
    LegendRow row;
    row.first = juce::jmin (span, f.getStringWidthFloat (firstText) + 16.0f);
    row.rest = span - row.first;
    row.swatch = juce::jmin (row.rest, 14.0f);
    row.gap = juce::jmin (row.rest - row.swatch, 6.0f);
    return row;
}

// The still parts of the graph: the recess, the grid, the two scales and the legends.
void drawStill (juce::Graphics& g, float w, float h)
{
    // Draws at the component's own size; updateBackground scales the context to the display before
    // calling this.
    const auto plotHeight = plotHeightOf (h);
    const auto round = [] (float v) { return std::round (v); };

    g.fillAll (colours::window);
    qvl::drawRecess (g, { 0.0f, 0.0f, w, h }, 2.8f);

    // Minor frequency lines; 1, 2 and 5 times a decade get the major ones below.
    g.setColour (juce::Colour (0x06ffffff));

    // Multiples of the 10 kHz decade all exceed 20 kHz, so only the lower three decades get minor
    // lines.
    for (const auto decade : { 10.0f, 100.0f, 1000.0f, 10000.0f })
        for (const auto multiple : { 3.0f, 4.0f, 6.0f, 7.0f, 8.0f, 9.0f })
            if (const auto f = decade * multiple; f > 20.0f && f < 20000.0f)
                g.fillRect (juce::Rectangle<float> (round (xOf (f, w)), plotTop, 1.0f, plotHeight));

    g.setFont (font (10.64f));

    // Spectrum grid lines every 10 dB from -20 to -80; -20 dB lands an eighth of the plot height
    // below its top.
    for (int d = -20; d >= -80; d -= 10)
    {
        const auto y = round (plotTop + plotHeight * spectrumDepth ((float) d) / spectrumSpan);
        g.setColour (juce::Colour (0x0affffff));
        g.fillRect (juce::Rectangle<float> (0.0f, y, w, 1.0f));
        g.setColour (colours::faint);
        g.drawText (wholeDb (d, false), juce::Rectangle<float> (6.0f, y - 12.0f, 40.0f, 11.0f), juce::Justification::centredLeft, false);
    }

    const auto toneY = [plotHeight] (float gain) { return plotTop + plotHeight * toneDepth (gain) / toneSpan; };
    g.setColour (colours::muted.withAlpha ((juce::uint8) 0x99));

    // Tone scale ticks sit at the right edge, their labels right-aligned just inside them.
    for (const auto gain : { 12, 6, 0, -6, -12, -18 })
    {
        const auto y = round (toneY ((float) gain));
        g.fillRect (juce::Rectangle<float> (w - 6.0f, y, 6.0f, 1.0f));
        g.drawText (wholeDb (gain, true), juce::Rectangle<float> (w - 40.0f, y - 6.0f, 31.0f, 12.0f), juce::Justification::centredRight, false);
    }

    g.setColour (juce::Colour (0x24ffffff));
    // The tone scale's 0 dB line stops 42 px short of the right edge, leaving the tone labels
    // clear.
    g.fillRect (juce::Rectangle<float> (0.0f, round (toneY (0.0f)), w - 42.0f, 1.0f));

    const auto legendFont = font (12.32f);
    g.setFont (legendFont);

    {
        g.setColour (juce::Colour (0x66e8e8ec));
        g.fillRect (juce::Rectangle<float> (206.0f, 14.25f, 14.0f, 1.0f));
        g.setColour (colours::muted);
        g.drawText ("PEAK", juce::Rectangle<float> (226.0f, 8.0f, 300.0f, 14.0f), juce::Justification::centredLeft, false);

        // The dotted swatch is centred in the slot after "PEAK": 2 px dashes every 4 px over 14 px
        // gives four dashes.
        const auto row = legendRow (legendFont, "PEAK", 300.0f);
        const auto start = 226.0f + row.first + (row.swatch - 14.0f) / 2.0f;
        g.setColour (juce::Colour (0xd9e8e8ec));

        for (auto x = start; x < start + 14.0f; x += 4.0f)
            g.fillRect (juce::Rectangle<float> (x, 14.25f, 2.0f, 1.5f));

        g.setColour (colours::muted);
        g.drawText ("TONE, ALL STAGES",
                    juce::Rectangle<float> (226.0f + row.first + row.swatch + row.gap, 8.0f, row.rest - row.swatch - row.gap, 14.0f),
                    juce::Justification::centredLeft, false);
    }

    const std::pair<float, const char*> majors[] { { 50.0f, "50" },   { 100.0f, "100" }, { 200.0f, "200" }, { 500.0f, "500" },
                                                   { 1000.0f, "1k" }, { 2000.0f, "2k" }, { 5000.0f, "5k" }, { 10000.0f, "10k" } };

    for (const auto& [f, label] : majors)
    {
        const auto xr = round (xOf (f, w));
        g.setColour (juce::Colour (0x12ffffff));
        // Offsetting by half a pixel lands the 1 px major line on whole pixels.
        g.drawLine (xr + 0.5f, 2.0f, xr + 0.5f, h - 2.0f, 1.0f);
        g.setColour (colours::muted.withAlpha ((juce::uint8) 0xb2));
        g.drawText (label, juce::Rectangle<float> (xr + 3.5f, h - 18.0f, 40.0f, 14.0f), juce::Justification::centredLeft, false);
    }

    {
        g.setColour (juce::Colour (0x80c8cad2));

        // Three short dashes form the VOICE IN swatch; the solid swatch after the text stands for
        // VOICE OUT.
        for (const auto x : { 12.0f, 17.0f, 22.0f })
            g.fillRect (juce::Rectangle<float> (x, 14.25f, 3.0f, 1.5f));

        g.setColour (colours::muted);
        g.drawText ("VOICE IN", juce::Rectangle<float> (32.0f, 8.0f, 220.0f, 14.0f), juce::Justification::centredLeft, false);

        const auto row = legendRow (legendFont, "VOICE IN", 220.0f);
        g.setColour (juce::Colour (0xe6c8cad2));
        g.fillRect (juce::Rectangle<float> (32.0f + row.first + (row.swatch - 14.0f) / 2.0f, 14.25f, 14.0f, 1.5f));
        g.setColour (colours::muted);
        g.drawText ("VOICE OUT",
                    juce::Rectangle<float> (32.0f + row.first + row.swatch + row.gap, 8.0f, row.rest - row.swatch - row.gap, 14.0f),
                    juce::Justification::centredLeft, false);
    }
}
} // namespace

StageGraph::StageGraph (VoiceProcessor& p) : processor (p), dots (p.apvts)
{
    // The traces start at the floor, so on opening they rise from the bottom rather than fall from
    // 0 dB.
    inputShape.fill (floorDb);
    outputShape.fill (floorDb);
    peakShape.fill (floorDb);
    // FINE is the default when no flag has been stored.
    fine = pelk::settings::flagFor (settingsScope, "stageViewFine", true);

    // Each chain parameter is looked up by identifier once, here, rather than on every tick.
    for (int i = 0; i < ChainParameter::count; ++i)
        parameters[(size_t) i] = processor.parameterSource (ChainParameter::ids[i]);

    // The still picture fills every pixel, so JUCE need not paint anything behind the graph.
    setOpaque (true);
    setInterceptsMouseClicks (true, false);

    // What an earlier opening left in the rings is stale; the audio thread feeds them from now on.
    processor.inputFifo.empty();
    processor.outputFifo.empty();
    // The flag is raised only after both FIFOs are emptied, so what arrives from here on is fresh.
    processor.stageViewOpen.exchange (true);
}

StageGraph::~StageGraph()
{
    // A graph closed in the middle of a drag still ends the gestures its press began.
    dots.endDrag();
    // The flag is lowered before the graph goes away.
    processor.stageViewOpen.exchange (false);
    // Releases the cached still picture at once.
    background = {};
}

// Drains the FIFO in chunks of up to takeBlock samples until a pull yields nothing; the analyser
// keeps only its newest 65536 samples, however much arrives.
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
    // Both FIFOs are drained on every call, so neither one backs up while the other is quiet.
    const auto gotIn = take (processor.inputFifo, inputAnalyser);
    const auto gotOut = take (processor.outputFifo, outputAnalyser);

    if (gotIn || gotOut)
    {
        idleSeconds = 0.0f;
    }
    else
    {
        idleSeconds += seconds;

        // After 0.1 s without any sample, zeros worth the elapsed time are appended: at 48 kHz a
        // 0.033 s step gives n = 1584 and appends 1585, and the count always lies between 1 and
        // takeBlock.
        if (idleSeconds > idleAfterSeconds)
        {
            const auto n = (int) (seconds * sampleRate);

            for (auto* analyser : { &inputAnalyser, &outputAnalyser })
            {
                // The ring is made even when n is negative and nothing is appended, so analyse can
                // clear the bands of a stream that never received a sample.
                analyser->makeRing();

                if (n >= 0)
                    analyser->append (silence, juce::jmin (n, takeBlock - 1) + 1);
            }
        }
    }

    // analyse does nothing while the rate is not positive, and the shapes then ease towards the
    // previous bands.
    inputAnalyser.analyse (sampleRate);
    outputAnalyser.analyse (sampleRate);

    // One-pole coefficients from the step: at 33 ms, attack is about 0.56 and release about 0.10
    // of the remaining distance per step.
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

            // The bands are powers, hence 10 log10; the 1e-10 floor is -100 dB, which the clamp
            // raises to -90.
            const auto d = 10.0f * std::log10 (juce::jmax (power, 1.0e-10f));
            const auto target = d < floorDb ? floorDb : juce::jmin (d, ceilingDb);
            auto& value = (*shape)[(size_t) i];
            value += (target - value) * (target > value ? attack : release);
        }
    }

    for (size_t i = 0; i < (size_t) numBands; ++i)
    {
        // The peak trace jumps up with the output, waits 1.5 s, then falls 12 dB/s but never below
        // the current output.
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

    // exchange(0) both reads and clears each reduction, so a reading is shown by one tick only;
    // the Clarify cuts are only read.
    for (int k = 0; k < 5; ++k)
        reduction[k] = processor.viewGainReduction[k].exchange (0.0f);

    float cut[4];

    for (int j = 0; j < 4; ++j)
        cut[j] = processor.viewClarifyCut[j].load();

    // The peaks are cleared the same way, so silence after a loud block shows as a falling level.
    const auto inPeak = processor.viewInputPeak.exchange (0.0f);
    const auto outPeak = processor.viewOutputPeak.exchange (0.0f);

    // The parameters are refreshed before the lights fade towards their switches.
    refreshSettings();

    // Each light's switch: 0 expander, 1 compressor, 2 limiter, 3 input, 4 EQ, 5 de-esser.
    static constexpr P switches[6] { P::expanderOn, P::compressorOn, P::limiterOn, P::inputOn, P::eqOn, P::deEsserOn };
    const auto fade = 1.0f - std::exp (seconds / -fadeSeconds);
    // With bypass on, every light's target is 0, whatever its switch says.
    const auto bypassed = raw (P::bypass) > 0.5f;

    for (int light = 0; light < 6; ++light)
    {
        const auto target = ! bypassed && raw (switches[light]) > 0.5f ? 1.0f : 0.0f;
        stageAmounts[light] += (target - stageAmounts[light]) * fade;
    }

    const auto rise = 1.0f - std::exp (seconds / -riseSeconds);
    // Falls use a rate of 4 per second: about 0.12 of the distance per 33 ms step, against about
    // 0.67 for rises.
    const auto fall = 1.0f - std::exp (-fallPerSecond * seconds);
    const auto follow = [rise, fall] (float& x, float target) { x += (target - x) * (x < target ? rise : fall); };

    // Lights and readings are numbered differently: the expander light takes reading 1, the
    // compressor light reading 2 and the de-esser light reading 0, each scaled by its stage's fade
    // so a stage switched off falls to nothing.
    follow (stageActivity[0], reduction[1] * stageAmounts[0]);
    follow (stageActivity[1], reduction[2] * stageAmounts[1]);
    follow (stageActivity[5], reduction[0] * stageAmounts[5]);

    // The Clarify cuts fade with the input stage's amount, light 3.
    for (int j = 0; j < 4; ++j)
        follow (clarifyCuts[j], cut[j] * stageAmounts[3]);

    const auto moveLevel = [seconds] (float& level, float peak)
    {
        // A linear peak becomes dB, floored at 1e-5 (-100 dB): a peak of 0.5 reads about -6.0 dB;
        // the level rises at once and falls 24 dB/s, never below the new value.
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

    // A reading counts only above 0.1 and at least 80% of what is shown: with 5 shown, 4.5 keeps 5
    // and restarts the hold, while 3 lets the hold age.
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
    // The cached settings are what the tone curves, the readout and the dots draw from between
    // calls.
    for (int b = 0; b < 3; ++b)
    {
        eqBands[b].frequency = raw (ChainParameter::eqFrequency[b]);
        eqBands[b].bandwidth = raw (ChainParameter::eqBandwidth[b]);
        eqBands[b].gainDb = raw (ChainParameter::eqGain[b]);
    }

    highPassOn = raw (P::eqHighPass) > 0.5f;
    highPassFrequency = raw (P::eqHighPassFrequency);
    deEsserFrequency = raw (P::deEsserFrequency);
    // clarifyAmount is 0 while the input stage is off, which hides the Clarify zone.
    clarifyAmount = raw (P::inputOn) > 0.5f ? raw (P::inputClarify) : 0.0f;
}

float StageGraph::stageDbAt (int light, float frequency) const
{
    // Lights 0 to 2 are flat level reductions shown as negative dB; 3 to 5 are frequency
    // responses, the EQ scaled by its fade.
    switch (light)
    {
        case 0:
        case 1:
        case 2: return -stageActivity[light];
        case 3: return clarifyDbAt (frequency);
        case 4: return eqDbAt (frequency) * stageAmounts[4];
        case 5:
            // Below 0.001 of activity the de-esser counts as flat and its response is not
            // computed.
            return stageActivity[5] <= 0.001f ? 0.0f : Voice::DeEsser::responseDb (frequency, deEsserFrequency, stageActivity[5]);
        default: return 0.0f;
    }
}

float StageGraph::clarifyDbAt (float frequency) const
{
    return Voice::Clarify::cutResponseDb (clarifyCuts, frequency);
}

// Scans 120 to 800 Hz in 3% steps, about 65 points, and returns the deepest cut as a positive
// number of dB.
float StageGraph::deepestClarifyCut() const
{
    auto deepest = 0.0f;

    for (auto f = 120.0f; f < 800.0f; f *= 1.03f)
        deepest = juce::jmin (deepest, clarifyDbAt (f));

    return -deepest;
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
    // Rounds to one decimal and shows anything within ±0.05 as "0.0", so a tiny value never reads
    // "−0.0": -3.24 gives "−3.2", 0.04 gives "0.0".
    if (value <= -0.05f)
        return minusSign + juce::String (-value, 1);

    if (value >= 0.05f)
        return "+" + juce::String (value, 1);

    return "0.0";
}

juce::String StageGraph::frequencyText (float hz)
{
    // Two decimals below 10 kHz and one from there on: 1234 Hz reads "1.23 kHz", 12345 Hz reads
    // "12.3 kHz".
    if (hz >= 1000.0f)
        return juce::String (hz / 1000.0f, hz >= 10000.0f ? 1 : 2) + " kHz";

    return juce::String ((int) std::round (hz)) + " Hz";
}

float StageGraph::outputLevelAt (float hz) const
{
    // Band i's centre sits at position i; at 1 kHz the position is about 135.4, so the level is
    // band 135 plus 0.4 of the step to band 136. The cap at 238 keeps i + 1 inside the shape.
    const auto position = juce::jlimit (0.0f, (float) numBands - 1.0f, (float) numBands * std::log (hz / lowestHz) / logSpan - 0.5f);
    const auto i = juce::jmin ((int) position, numBands - 2);
    const auto a = outputShape[(size_t) i], b = outputShape[(size_t) i + 1];
    return a + (position - (float) i) * (b - a);
}

const std::array<StageGraph::StageCurve, 6>& StageGraph::stageCurves()
{
    // The light numbers index stageActivity and stageAmounts; the three isLevel entries draw as
    // flat bands, and the other three read tone.values at light - 3.
    static const std::array<StageCurve, 6> list { { { 0, "EXP", colours::expander, true },
                                                    { 1, "COMP", colours::compressor, true },
                                                    { 2, "LIM", colours::limiter, true },
                                                    { 3, "CLARIFY", colours::input, false },
                                                    { 4, "EQ", colours::equaliser, false },
                                                    { 5, "DE-ESS", colours::deEsser, false } } };
    return list;
}

// Allocates a fresh path; buildCurve can refill one the caller keeps.
juce::Path StageGraph::curve (const Shape& shape, juce::Rectangle<float> bounds, bool smooth) const
{
    juce::Path path;
    buildCurve (path, shape, bounds, smooth);
    return path;
}

void StageGraph::buildCurve (juce::Path& path, const Shape& shape, juce::Rectangle<float> bounds, bool smooth) const
{
    const auto top = bounds.getY() + plotTop;
    const auto height = juce::jmax (juce::jmax (bounds.getBottom() - top, 0.0f) - labelStrip, 0.0f);

    auto value = [&] (int i)
    {
        const auto at = [&] (int j) { return shape[(size_t) juce::jlimit (0, numBands - 1, j)]; };
        // SMOOTH weights each band 1-2-1 with its neighbours, repeating the end bands past the
        // edges.
        return smooth ? 0.25f * at (i - 1) + 0.5f * at (i) + 0.25f * at (i + 1) : at (i);
    };

    auto point = [&] (int i)
    {
        // Each point sits at the centre of its 1/240 share of the width.
        return juce::Point<float> { bounds.getX() + bounds.getWidth() * ((float) i + 0.5f) / (float) numBands,
                                    top + height * spectrumDepth (value (i)) / spectrumSpan };
    };

    path.clear();
    path.preallocateSpace (3 * (3 * numBands + 4));

    auto current = point (0);
    // Starts at the left edge at band 0's height, runs quadratic segments to the midpoints between
    // band points with each point as control, and ends flat at the right edge.
    path.startNewSubPath (bounds.getX(), current.y);

    for (int i = 0; i < numBands; ++i)
    {
        const auto next = i + 1 < numBands ? point (i + 1) : juce::Point<float> { bounds.getRight(), current.y };
        path.quadraticTo (current, (current + next) * 0.5f);
        current = next;
    }

    path.lineTo (bounds.getRight(), current.y);
}

juce::Point<float> StageGraph::eqDotPosition (int dot, juce::Rectangle<float> bounds) const
{
    // A band dot takes its band's frequency parameter and the high-pass dot the high-pass
    // frequency; its height is the EQ's total response there on the tone scale.
    const auto f = raw (dot == EqDots::highPassDot ? P::eqHighPassFrequency : ChainParameter::eqFrequency[juce::jlimit (0, 2, dot)]);
    const auto height = juce::jmax (juce::jmax (bounds.getHeight() - plotTop, 0.0f) - labelStrip, 0.0f);
    return { bounds.getX() + bounds.getWidth() * std::log (f / lowestHz) / logSpan,
             bounds.getY() + plotTop + height * toneDepth (eqDbAt (f)) / toneSpan };
}

int StageGraph::eqDotAt (juce::Point<float> position) const
{
    const auto bounds = getLocalBounds().toFloat();
    // The high-pass switch is passed along, and the high-pass dot is also drawn only while it is
    // on.
    return dots.dotAt (position, [&] (int d) { return eqDotPosition (d, bounds); }, dotRadius, raw (P::eqHighPass) > 0.5f);
}

void StageGraph::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto w = bounds.getWidth(), h = bounds.getHeight();
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // The zone flag is read once and used for both the background cache and the text on the
    // canvas.
    const auto zone = clarifyZoneShown();

    // The background must be current first: its pixel size sets canvasScale below.
    updateBackground (scale, zone);

    // What moves is drawn by hand over a copy of the still picture, inside the plot; the copy then
    // goes to the screen in one piece.
    const auto plot = juce::Rectangle<float> (0.0f, plotTop, w, plotHeightOf (h)).toNearestIntEdges();
    // Image pixels per component unit: a 600 px graph drawn into a 1200 px image gives 2.
    const auto canvasScale = juce::Point<float> ((float) background.getWidth() / juce::jmax (w, 1.0f),
                                                 (float) background.getHeight() / juce::jmax (h, 1.0f));
    canvas.start (background, juce::Rectangle<float> (plot.getX() * canvasScale.x, plot.getY() * canvasScale.y,
                                                      plot.getWidth() * canvasScale.x, plot.getHeight() * canvasScale.y)
                                  .toNearestIntEdges());

    // The Clarify text is drawn onto the canvas, in component units through the scale transform.
    if (zone)
    {
        juce::Graphics onCanvas (canvas.image());
        onCanvas.addTransform (juce::AffineTransform::scale (canvasScale.x, canvasScale.y));
        drawClarifyText (onCanvas, w);
    }

    drawSpectrum (bounds, canvasScale);
    drawStageCurves (bounds, canvasScale);

    g.setOpacity (1.0f);
    // Scaling by the inverse of canvasScale maps the canvas's pixels back onto the component.
    g.drawImageTransformed (canvas.image(), juce::AffineTransform::scale (1.0f / canvasScale.x, 1.0f / canvasScale.y));

    {
        // The tags are clipped to the plot and drawn over the canvas.
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (plot);
        drawTags (g, bounds);
    }

    drawHover (g, bounds);
    drawDots (g, bounds);
    drawSwitch (g);
}

bool StageGraph::clarifyZoneShown() const noexcept
{
    const auto focus = focusedLight();
    // The zone shows while Clarify cuts anything and the focus is on no light or on Clarify.
    return clarifyAmount > 0.0f && (focus < 0 || focus == 3);
}

void StageGraph::updateBackground (float scale, bool zone)
{
    // The still parts, drawn once per size, display scale and showing of the Clarify zone.
    if (background.isValid() && juce::approximatelyEqual (backgroundScale, scale) && backgroundZone == zone)
        return;

    const auto w = (float) getWidth(), h = (float) getHeight();
    backgroundScale = scale;
    backgroundZone = zone;
    // Opaque all over, so kept without alpha: copied to the screen, it then replaces what is there
    // rather than blending over it.
    background = juce::Image (juce::Image::RGB, juce::jmax (1, (int) std::round (w * scale)),
                              juce::jmax (1, (int) std::round (h * scale)), true, juce::SoftwareImageType());
    juce::Graphics still (background);
    still.addTransform (juce::AffineTransform::scale (scale));
    drawStill (still, w, h);

    if (zone)
    {
        // The zone covers 150 to 600 Hz, fading from top to bottom.
        const auto left = xOf (150.0f, w), right = xOf (600.0f, w);
        still.setGradientFill (juce::ColourGradient::vertical (colours::input.withAlpha ((juce::uint8) 0x14), 2.0f,
                                                               colours::input.withAlpha ((juce::uint8) 0x03), h - 20.0f));
        still.fillRect (juce::Rectangle<float> (left, 2.0f, right - left, h - 22.0f));
    }
}

void StageGraph::drawClarifyText (juce::Graphics& g, float w)
{
    const auto left = xOf (150.0f, w), right = xOf (600.0f, w);
    const auto deepest = deepestClarifyCut();
    g.setColour (colours::input.withAlpha ((juce::uint8) 0xd9));
    g.setFont (font (11.2f));
    g.drawText ("CLARIFY " + (deepest >= 0.05f ? minusSign + juce::String (deepest, 1) : juce::String ("0.0")) + " dB",
                juce::Rectangle<float> (left, 26.0f, right - left, 16.0f), juce::Justification::centred, false);
}

// Samples the same curve buildCurve draws at one point per canvas column, into the reused line
// member, so the canvas gets one y per column.
void StageGraph::traceLine (const Shape& shape, juce::Rectangle<float> bounds, bool smooth, juce::Point<float> scale)
{
    const auto top = bounds.getY() + plotTop;
    const auto height = juce::jmax (juce::jmax (bounds.getBottom() - top, 0.0f) - labelStrip, 0.0f);
    const auto w = bounds.getWidth();

    // The band points, then the quadratic segments of curve(): each from the midpoint before its
    // band point to the one after it, with the band point as control.
    std::array<juce::Point<float>, numBands + 1> points;

    for (int i = 0; i < numBands; ++i)
    {
        const auto at = [&] (int j) { return shape[(size_t) juce::jlimit (0, numBands - 1, j)]; };
        const auto v = smooth ? 0.25f * at (i - 1) + 0.5f * at (i) + 0.25f * at (i + 1) : at (i);
        points[(size_t) i] = { bounds.getX() + w * ((float) i + 0.5f) / (float) numBands, top + height * spectrumDepth (v) / spectrumSpan };
    }

    // The last point extends band 239's height to the right edge, as buildCurve's flat end does.
    points[numBands] = { bounds.getRight(), points[numBands - 1].y };

    const auto columns = canvas.image().getWidth();
    line.resize ((size_t) columns + 1);
    auto start = juce::Point<float> { bounds.getX(), points[0].y };
    size_t segment = 0;
    auto end = (points[0] + points[1]) * 0.5f;

    for (int column = 0; column <= columns; ++column)
    {
        const auto x = juce::jmin (bounds.getX() + (float) column / scale.x, bounds.getRight());

        // Moves to the next segment until it reaches this column; segment numBands is the closing
        // flat run, where y is simply end.y.
        while (x > end.x && segment < numBands)
        {
            ++segment;
            start = end;
            end = segment < numBands ? (points[segment] + points[segment + 1]) * 0.5f : points[numBands];
        }

        auto y = end.y;

        if (segment < numBands)
        {
            // x(t) = (1-t)² start + 2t(1-t) control + t² end, solved for t.
            const auto control = points[segment];
            const auto a = start.x - 2.0f * control.x + end.x, b = 2.0f * (control.x - start.x), c = start.x - x;
            // The band points are evenly spaced and the segment ends are midpoints, so a is 0 for
            // all but the first and last segments and t is a linear solve, (x - start.x) / (2
            // (control.x - start.x)).
            auto t = std::abs (a) < 1.0e-6f ? (b != 0.0f ? -c / b : 0.0f)
                                            : (-b + std::sqrt (juce::jmax (0.0f, b * b - 4.0f * a * c))) / (2.0f * a);
            t = juce::jlimit (0.0f, 1.0f, t);
            y = (1.0f - t) * (1.0f - t) * start.y + 2.0f * t * (1.0f - t) * control.y + t * t * end.y;
        }

        // Points are stored in canvas pixels, relative to the graph's left edge.
        line[(size_t) column] = { (x - bounds.getX()) * scale.x, y * scale.y };
    }
}

void StageGraph::drawSpectrum (juce::Rectangle<float> bounds, juce::Point<float> scale)
{
    const auto smooth = ! fine;
    const auto h = bounds.getHeight();

    // Input first, as a dashed stroke with dash and gap sizes in canvas pixels.
    traceLine (inputShape, bounds, smooth, scale);
    canvas.stroke (line, scale.y, juce::Colour (0x4cc8cad2), 4.0f * scale.x, 3.0f * scale.x);

    traceLine (outputShape, bounds, smooth, scale);
    // The output line is copied because the peak trace refills line next, and the output is
    // stroked again on top.
    outputLine = line;
    // The output is filled down to the graph's bottom before the peak trace and the output line
    // are drawn over it.
    canvas.fillToLevel (outputLine, h * scale.y, juce::Colour (0xbf2a2c33));

    traceLine (peakShape, bounds, smooth, scale);
    canvas.stroke (line, scale.y, juce::Colour (0x59e8e8ec));

    canvas.stroke (outputLine, 1.5f * scale.y, juce::Colour (0xe6e8e8ec));
}

// Recomputes only the tone curves whose inputs changed: stale[0] is Clarify, stale[1] the EQ,
// stale[2] the de-esser, and a new width makes all three stale.
void StageGraph::updateToneCurves (float width)
{
    ToneCurves::Inputs now;
    now.width = width;
    std::copy (std::begin (eqBands), std::end (eqBands), std::begin (now.bands));
    now.highPassOn = highPassOn;
    now.highPassFrequency = highPassFrequency;
    now.deEsserFrequency = deEsserFrequency;
    now.eqAmount = stageAmounts[4];
    now.deEsserActivity = stageActivity[5];
    std::copy (std::begin (clarifyCuts), std::end (clarifyCuts), std::begin (now.clarifyCuts));

    auto& was = tone.inputs;
    const auto sameBands = std::equal (std::begin (now.bands), std::end (now.bands), std::begin (was.bands),
                                       [] (const auto& a, const auto& b)
                                       { return a.frequency == b.frequency && a.bandwidth == b.bandwidth && a.gainDb == b.gainDb; });
    const auto resized = now.width != was.width;
    const bool stale[3] {
        resized || ! std::equal (std::begin (now.clarifyCuts), std::end (now.clarifyCuts), std::begin (was.clarifyCuts)),
        resized || ! sameBands || now.highPassOn != was.highPassOn || now.highPassFrequency != was.highPassFrequency
            || now.eqAmount != was.eqAmount,
        resized || now.deEsserFrequency != was.deEsserFrequency || now.deEsserActivity != was.deEsserActivity
    };

    if (resized)
    {
        tone.xs.clear();

        // Points every 1.5 px up to just past the width: 600 px gives x = 0, 1.5 … 600, that is
        // 401 points.
        for (auto x = 0.0f; x < width + 1.0f; x += toneStep)
            tone.xs.push_back (x);

        for (auto& v : tone.values)
            v.resize (tone.xs.size());

        tone.combined.resize (tone.xs.size());
    }

    if (! (stale[0] || stale[1] || stale[2]))
        return;

    // The inputs are stored before the recompute, so the next call compares against them.
    was = now;

    for (int k = 0; k < 3; ++k)
    {
        if (! stale[k])
            continue;

        const auto light = 3 + k;

        for (size_t i = 0; i < tone.xs.size(); ++i)
            tone.values[k][i] = stageDbAt (light, frequencyAt (tone.xs[i], width));
    }

    // The combined curve is summed again whenever any of the three changed.
    for (size_t i = 0; i < tone.xs.size(); ++i)
        tone.combined[i] = tone.values[0][i] + tone.values[1][i] + tone.values[2][i];
}

void StageGraph::drawStageCurves (juce::Rectangle<float> bounds, juce::Point<float> scale)
{
    const auto w = bounds.getWidth();
    const auto plotHeight = plotHeightOf (bounds.getHeight());
    const auto yT = [plotHeight] (float gain) { return plotTop + plotHeight * toneDepth (gain) / toneSpan; };
    const auto y0 = yT (0.0f);
    const auto focus = focusedLight();

    updateToneCurves (w);
    const auto& xs = tone.xs;

    const auto toneLine = [&] (const std::vector<float>& values)
    {
        line.resize (xs.size());

        for (size_t i = 0; i < xs.size(); ++i)
            line[i] = { xs[i] * scale.x, yT (values[i]) * scale.y };
    };

    const auto band = [&] (float top, float thickness, juce::Colour colour)
    {
        canvas.fillBand (top * scale.y, (top + thickness) * scale.y, colour);
    };

    const auto restingText = [this] (const StageCurve& e)
    {
        const auto on = stageAmounts[e.light] > 0.5f && (e.light != 3 || clarifyAmount > 0.0f);
        return juce::String (e.name) + (on ? " 0.0" : " OFF");
    };

    // The tags are rebuilt on each paint and drawn later by drawTags.
    numTagsA = numTagsB = 0;

    for (const auto& e : stageCurves())
    {
        // With one light focused, every other curve is drawn at 15% opacity.
        const auto dim = focus >= 0 && focus != e.light ? 0.15f : 1.0f;
        const auto focused = focus == e.light;

        if (e.isLevel)
        {
            const auto v = stageActivity[e.light];

            // A level stage under 0.05 dB draws nothing unless it is focused, when a thin band
            // marks 0 dB.
            if (! (v >= 0.05f) && ! focused)
                continue;

            const auto d = v >= 0.05f ? -v : 0.0f;
            const auto thickness = focused ? 2.0f : 1.0f;
            band (yT (d) - thickness / 2.0f, thickness, e.colour.withAlpha (focused ? 1.0f : 0.3f * dim));

            if (focus >= 0 && ! focused)
                continue;

            // An active level stage gets a tag at x 44 in the level column; a resting one gets its
            // ON/OFF text centred on the 0 dB line.
            if (v >= 0.05f)
                tagsB[numTagsB++] = { juce::String (e.name) + " " + minus (-v), e.colour.withAlpha (focused ? 1.0f : 0.6f), 44.0f, yT (-v), true };
            else
                tagsA[numTagsA++] = { restingText (e), e.colour, w / 2.0f, y0, true };

            continue;
        }

        const auto& values = tone.values[e.light - 3];
        // Finds the response's largest magnitude and where it occurs, for the tag's place and
        // text.
        auto m = 0.0f, xm = 0.0f;

        for (size_t i = 0; i < xs.size(); ++i)
        {
            if (std::abs (values[i]) > std::abs (m))
            {
                m = values[i];
                xm = xs[i];
            }
        }

        // A flat tone curve draws nothing unless focused; then it gets a 2 px band at 0 dB and its
        // resting tag.
        if (! (std::abs (m) >= 0.05f))
        {
            if (focused)
            {
                band (y0 - 1.0f, 2.0f, e.colour);
                tagsA[numTagsA++] = { restingText (e), e.colour, w / 2.0f, y0, true };
            }

            continue;
        }

        toneLine (values);
        // The fill closes along the 0 dB line from one past the right edge.
        line.push_back ({ (w + 1.0f) * scale.x, y0 * scale.y });
        // The fill runs from the curve to the 0 dB line; the extra point is dropped again before
        // the stroke.
        canvas.fillToLevel (line, y0 * scale.y, e.colour.withAlpha ((focused ? 0.18f : 0.1f) * dim));
        line.pop_back();
        canvas.stroke (line, (focused ? 2.5f : 1.5f) * scale.y, e.colour.withAlpha (dim));

        if (focus < 0 || focused)
        {
            // The de-esser tag shows its activity as a reduction, not the curve's deepest point.
            const auto shown = e.light == 5 ? -stageActivity[5] : m;
            tagsA[numTagsA++] = { juce::String (e.name) + " " + minus (shown), e.colour, xm, yT (m), m < 0.0f };
        }
    }

    // The dotted total is drawn only without a focus, and only when it departs from 0 dB by more
    // than 0.05 somewhere.
    const auto shaped = std::any_of (tone.combined.begin(), tone.combined.end(), [] (float t) { return std::abs (t) > 0.05f; });

    if (focus < 0 && shaped)
    {
        toneLine (tone.combined);
        canvas.stroke (line, 1.5f * scale.y, juce::Colour (0xd9ffffff), 2.0f * scale.x, 2.5f * scale.x);
    }
}

// Response tags first, then level tags, in the order drawTags last left them.
std::vector<StageGraph::Tag> StageGraph::drawnTags() const
{
    std::vector<Tag> all (tagsA.begin(), tagsA.begin() + (std::ptrdiff_t) numTagsA);
    all.insert (all.end(), tagsB.begin(), tagsB.begin() + (std::ptrdiff_t) numTagsB);
    return all;
}

void StageGraph::drawTags (juce::Graphics& g, juce::Rectangle<float> bounds)
{
    const auto w = bounds.getWidth();
    const auto plotHeight = plotHeightOf (bounds.getHeight());
    const auto tagFont = font (11.2f);
    g.setFont (tagFont);
    const auto w8 = juce::jmax (w - 8.0f, 0.0f), t8 = juce::jmax (plotHeight - 8.0f, 0.0f);
    const auto th = juce::jmin (t8, 12.0f);
    const auto backing = colours::well.withAlpha ((juce::uint8) 0xd9);

    for (size_t i = 0; i < numTagsA; ++i)
    {
        const auto& tag = tagsA[i];
        const auto tw = tagFont.getStringWidthFloat (tag.text) + 2.0f;
        // A tag is kept 4 px inside the plot's sides and sits 11 px below or above its point, as
        // below asks, held inside the plot's height.
        const auto left = juce::jlimit (4.0f, 4.0f + juce::jmax (w8 - tw, 0.0f), tag.x - tw / 2.0f);
        const auto top = juce::jlimit (10.0f, 10.0f + juce::jmax (t8 - 12.0f, 0.0f), tag.y - 6.0f + (tag.below ? 11.0f : -11.0f));
        g.setColour (backing);
        g.fillRect (juce::Rectangle<float> (left - 3.0f, top - 1.0f, juce::jmax (juce::jmin (tw, w8) + 6.0f, 0.0f), juce::jmax (th + 2.0f, 0.0f)));
        g.setColour (tag.colour);
        g.drawText (tag.text, juce::Rectangle<float> (left, top, juce::jmin (tw, w8), th), juce::Justification::centred, false);
    }

    // The level tags from the top down (three at most), each at least 15 px under the one before.
    for (size_t i = 1; i < numTagsB; ++i)
        for (auto j = i; j > 0 && tagsB[j].y < tagsB[j - 1].y; --j)
            std::swap (tagsB[j], tagsB[j - 1]);

    auto run = 6.0f;

    for (size_t i = 0; i < numTagsB; ++i)
    {
        const auto& tag = tagsB[i];
        const auto tw = tagFont.getStringWidthFloat (tag.text) + 2.0f;
        // Each level tag sits 3 px under its line, or 15 px under the previous tag if that is
        // lower.
        const auto top = juce::jmax (run, tag.y + 3.0f);
        g.setColour (backing);
        g.fillRect (juce::Rectangle<float> (41.0f, top - 1.0f, juce::jmax (tw + 6.0f, 0.0f), 14.0f));
        g.setColour (tag.colour);
        g.drawText (tag.text, juce::Rectangle<float> (44.0f, top, tw, 12.0f), juce::Justification::centred, false);
        run = top + 15.0f;
    }
}

// The readout lists the frequency, the output level there, each stage that moves it by 0.05 dB or
// more (only the focused one when focused), and the summed tone of the three response stages.
std::vector<StageGraph::Line> StageGraph::readoutAt (float hz) const
{
    const auto level = outputLevelAt (hz);
    const auto focus = focusedLight();
    std::vector<Line> lines { { frequencyText (hz), {}, colours::text },
                              { "VOICE", minus (level) + " dB", colours::text.withAlpha ((juce::uint8) 0xcc) } };
    auto total = 0.0f;

    for (const auto& e : stageCurves())
    {
        const auto v = stageDbAt (e.light, hz);

        if (! e.isLevel)
            total += v;

        if (std::abs (v) >= 0.05f && (focus < 0 || focus == e.light))
            lines.push_back ({ e.name, minus (v) + " dB", e.colour });
    }

    if (focus < 0)
        lines.push_back ({ "TONE", minus (total) + " dB", colours::text });

    return lines;
}

void StageGraph::drawHover (juce::Graphics& g, juce::Rectangle<float> bounds)
{
    const auto f = hoverFrequency;

    // hoverFrequency is 0 when nothing is hovered, and the test also refuses non-finite values.
    if (! (f > 0.0f) || ! std::isfinite (f))
        return;

    const auto w = bounds.getWidth();
    const auto plotHeight = plotHeightOf (bounds.getHeight());
    const auto xr = std::round (xOf (f, w)) + 0.5f;
    g.setColour (juce::Colour (0x59ffffff));
    g.fillRect (juce::Rectangle<float> (xr - 0.5f, plotTop, 1.0f, plotHeight));

    g.setColour (colours::text);
    g.fillEllipse (xr - 2.5f, plotTop + plotHeight * spectrumDepth (outputLevelAt (f)) / spectrumSpan - 2.5f, 5.0f, 5.0f);

    const auto lines = readoutAt (f);
    // The box goes right of the line when 138 px fit there, otherwise left of it.
    const auto left = xr + 138.0f < w ? xr + 10.0f : xr - 138.0f;
    // 14 px per line plus 8: the usual five lines (frequency, voice, two stages, tone) give 78 px.
    const juce::Rectangle<float> box (left, 36.0f, 128.0f, 14.0f * (float) lines.size() + 8.0f);
    g.setColour (colours::panel.withAlpha ((juce::uint8) 0xf2));
    g.fillRect (box);
    g.setColour (colours::panelEdge);
    g.drawRect (box, 1.0f);
    g.setFont (font (11.2f));

    for (size_t k = 0; k < lines.size(); ++k)
    {
        const juce::Rectangle<float> row (left + 8.0f, 40.0f + 14.0f * (float) k, 112.0f, 14.0f);
        g.setColour (lines[k].colour);
        g.drawText (lines[k].label, row, juce::Justification::centredLeft, false);
        g.drawText (lines[k].value, row, juce::Justification::centredRight, false);
    }
}

void StageGraph::drawDots (juce::Graphics& g, juce::Rectangle<float> bounds)
{
    const auto focus = focusedLight();
    // Ring opacity: 1 with the EQ focused, 0.25 with another light focused, 0.45 with none, and
    // 0.6 of that while the EQ is off; 0.45 × 0.6 rounds to an alpha of 69.
    auto k = focus == 4 ? 1.0f : focus >= 0 ? 0.25f : 0.45f;

    if (! (stageAmounts[4] > 0.5f))
        k *= 0.6f;

    const auto ring = colours::equaliser.withAlpha ((juce::uint8) juce::jmin (255, (int) std::round (255.0f * k)));
    // The dot being dragged wins over the hovered one.
    const auto hi = dots.active >= 0 ? dots.active : hoverDot;
    const auto normal = focus == 4 ? 9.0f : 7.5f;
    const auto highPassShown = raw (P::eqHighPass) > 0.5f;

    for (int i = 0; i <= EqDots::highPassDot; ++i)
    {
        // The high-pass dot is the last index, so leaving the loop skips only it.
        if (i == EqDots::highPassDot && ! highPassShown)
            break;

        const auto p = eqDotPosition (i, bounds);
        const auto size = hi == i ? 11.0f : normal;
        const auto square = juce::Rectangle<float> (size, size).withCentre (p);
        g.setColour (hi == i ? colours::equaliser : colours::well);
        g.fillEllipse (square);
        g.setColour (hi == i ? colours::equaliser : ring);
        g.drawEllipse (square.reduced (0.75f), focus == 4 || hi == i ? 1.5f : 1.2f);

        if (i == EqDots::highPassDot)
        {
            // A small slanted mark inside the high-pass dot sets it apart from the band dots.
            markPath.clear();
            markPath.startNewSubPath (p.x - 2.5f, p.y + 2.0f);
            markPath.lineTo (p.x + 0.5f, p.y - 1.5f);
            markPath.lineTo (p.x + 2.5f, p.y - 1.5f);
            g.setColour (hi == i ? colours::well : ring);
            g.strokePath (markPath, juce::PathStrokeType (1.1f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        }
    }

    if (hi < 0 || (hi == EqDots::highPassDot && ! highPassShown))
        return;

    const auto p = eqDotPosition (hi, bounds);
    const auto text = dots.describe (hi, true);
    const auto labelFont = font (11.2f);
    const auto bw = labelFont.getStringWidthFloat (text) + 14.0f;
    // The label stays 4 px inside both sides, and flips below the dot when it would come within 4
    // px of the top.
    const auto left = p.x - bw / 2.0f < 4.0f ? 4.0f : juce::jmin (bounds.getWidth() - bw - 4.0f, p.x - bw / 2.0f);
    const auto top = p.y - 27.0f < 4.0f ? p.y + 10.0f : p.y - 27.0f;
    const juce::Rectangle<float> box (left, top, bw, 18.0f);
    g.setColour (colours::panel.withAlpha ((juce::uint8) 0xf2));
    g.fillRect (box);
    g.setColour (colours::equaliser.withAlpha ((juce::uint8) 0xb2));
    g.drawRect (box, 1.0f);
    g.setColour (colours::text);
    g.setFont (labelFont);
    g.drawText (text, box, juce::Justification::centred, false);
}

void StageGraph::drawSwitch (juce::Graphics& g)
{
    // The switch is two 60 px halves starting 132 px from the right; inSwitch and mouseUp use the
    // same geometry.
    const auto x0 = (float) (getWidth() - 132);
    const juce::Rectangle<float> smoothArea (x0, 7.0f, 60.0f, 16.0f), fineArea (x0 + 60.0f, 7.0f, 60.0f, 16.0f);
    g.setColour (colours::text.withAlpha ((juce::uint8) 0x1a));
    g.fillRoundedRectangle (fine ? fineArea : smoothArea, 1.2f);
    g.setFont (font (11.2f));
    g.setColour (fine ? colours::faint : colours::text);
    g.drawText ("SMOOTH", smoothArea, juce::Justification::centred, false);
    g.setColour (fine ? colours::text : colours::faint);
    g.drawText ("FINE", fineArea, juce::Justification::centred, false);
}

void StageGraph::resized()
{
    background = {};
}

bool StageGraph::inSwitch (juce::Point<float> position) const
{
    const auto w = (float) getWidth();
    return position.x >= w - 132.0f && position.x < w - 12.0f && position.y >= 7.0f && position.y < 23.0f;
}

void StageGraph::mouseMove (const juce::MouseEvent& e)
{
    if (inSwitch (e.position))
    {
        hoverDot = -1;
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
        hoverFrequency = 0.0f;
    }
    else
    {
        hoverDot = eqDotAt (e.position);
        setMouseCursor (juce::MouseCursor::NormalCursor);
        // A frequency is read only off the dots; 0 turns the hover readout off.
        hoverFrequency = hoverDot < 0 ? frequencyAt (e.position.x, (float) getWidth()) : 0.0f;

        // A graph with no width has no frequencies to read.
        if (! std::isfinite (hoverFrequency))
            hoverFrequency = 0.0f;
    }

    repaint();
}

void StageGraph::mouseExit (const juce::MouseEvent&)
{
    // A dot being dragged stays highlighted after the pointer leaves.
    if (dots.active < 0)
        hoverDot = -1;

    hoverFrequency = 0.0f;
    repaint();
}

void StageGraph::mouseDown (const juce::MouseEvent& e)
{
    const auto d = eqDotAt (e.position);

    if (d < 0)
        return;

    dots.beginDrag (d);
    // The offset keeps the dot where it was grabbed rather than snapping it to the pointer.
    grabOffset = eqDotPosition (d, getLocalBounds().toFloat()) - e.position;
    repaint();
}

void StageGraph::mouseDrag (const juce::MouseEvent& e)
{
    // Without a dot in hand, a drag acts as a hover.
    if (dots.active < 0)
    {
        mouseMove (e);
        return;
    }

    const auto w = (float) getWidth();
    const auto plotHeight = plotHeightOf ((float) getHeight());

    // Without a plot there is no scale to drag along.
    if (! (w > 0.0f && plotHeight > 0.0f))
        return;

    const auto p = e.position + grabOffset;
    const auto frequency = frequencyAt (p.x, w);
    // The inverse of the tone scale: the plot's top is +18 dB and its bottom -24 dB.
    const auto gain = toneTop - toneSpan * (p.y - plotTop) / plotHeight;

    if (! (std::isfinite (frequency) && std::isfinite (gain)))
        return;

    dots.dragTo (frequency, gain);
    // Reading the parameters back at once lets the dot and curves follow the drag before the next
    // update.
    refreshSettings();
    repaint();
}

void StageGraph::mouseUp (const juce::MouseEvent& e)
{
    if (dots.active >= 0)
    {
        dots.endDrag();
        mouseMove (e);
        return;
    }

    if (! e.mouseWasDraggedSinceMouseDown() && inSwitch (e.position))
    {
        // The right half (from 72 px short of the right edge) chooses FINE, the left half SMOOTH.
        fine = e.position.x >= (float) getWidth() - 72.0f;
        pelk::settings::saveFlag (settingsScope, "stageViewFine", fine);
        repaint();
    }
}

void StageGraph::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Only band dots below highPassDot have a gain to reset; the settings are refreshed whatever
    // was hit.
    if (const auto d = eqDotAt (e.position); juce::isPositiveAndBelow (d, EqDots::highPassDot))
        dots.resetGain (d);

    refreshSettings();
    repaint();
}

void StageGraph::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Kept here, over a dot or not: the window behind has nothing to scroll.
    if (const auto d = eqDotAt (e.position); juce::isPositiveAndBelow (d, EqDots::highPassDot))
        dots.changeBandwidth (d, wheel.deltaY);

    refreshSettings();
    repaint();
}
