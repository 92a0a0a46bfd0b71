/*
 * Shows the loudness stage's panel. The LED, mode, target and ceiling controls bind directly to
 * parameters. MEASURE/APPLY and CHECK work through the processor's atomic flags and shared values.
 * A caller feeds refresh the meter readings and the seconds elapsed. refresh cleans the readings,
 * steps the ladder display, the button texts and the status line, and repaints only when something
 * shown has moved. Layout depends on the mode, the audiobook target and the check button's
 * visibility. refresh therefore calls resized whenever these differ from what the last layout
 * used, and resized records the values it laid out for.
 */
#include "components/LoudnessStrip.h"

#include "components/ModulePanel.h"
#include "engine/loudness/LoudnessTables.h"
#include "kit/Fonts.h"
#include "kit/Help.h"
#include "kit/Palettes.h"

#include <cmath>

namespace
{
namespace colours = qvl::style::colours;

constexpr float noValue = -100.0f;
// Changes smaller than 0.05 dB cause no repaint.
constexpr float shownStep = 0.05f;
constexpr float pulseSeconds = 1.2f;
constexpr float noVoiceSeconds = 2.0f;

juce::Font printed (float height, int weight, float kerning)
{
    return qvl::style::fonts::printed (height, weight).withExtraKerningFactor (kerning);
}

float finiteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}

// Readings as the strip shows them: a level that is not a number reads as no value.
VoiceProcessor::MeterReadings shownReadings (const VoiceProcessor::MeterReadings& raw)
{
    auto r = raw;

    for (auto* level : { &r.shortTermLufs, &r.integratedLufs, &r.ridingLufs, &r.truePeakDb, &r.checkRmsDb, &r.checkNoiseDb })
        *level = finiteOr (*level, noValue);

    r.autoGainDb = finiteOr (r.autoGainDb, 0.0f);
    r.measuredSeconds = finiteOr (r.measuredSeconds, 0.0f);
    r.ceilingDb = finiteOr (r.ceilingDb, Loudness::ceilingLimits[0]);
    return r;
}

juce::String oneDecimal (float value)
{
    return juce::String (value, 1);
}

// Stores through exchange and discards the old value.
void exchange (std::atomic<bool>& flag, bool value)
{
    flag.exchange (value);
}
} // namespace

LoudnessStrip::LoudnessStrip (VoiceProcessor& p)
    : processor (p),
      led (LoudnessUI::colour),
      modeButtons (p.apvts, "loudnessMode", { "AUTO", "MEASURE" }, LoudnessUI::colour),
      targets (p.apvts),
      ceilingButtons (p.apvts, "loudnessCeiling", { "-1", "-3" }, LoudnessUI::colour)
{
    led.setTitle ("Loudness on");

    // Both attachments are created only when loudnessOn exists. The listener repaints because the
    // veil and the header colour depend on the switch.
    if (auto* on = p.apvts.getParameter ("loudnessOn"))
    {
        ledAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (p.apvts, "loudnessOn", led);
        onListener = std::make_unique<juce::ParameterAttachment> (*on, [this] (float) { repaint(); });
    }
    else
    {
        jassertfalse; // the strip belongs to builds that expose the loudness stage
    }

    for (auto* button : { &measureButton, &checkButton })
    {
        button->getProperties().set ("voiceStyle", "listen");
        button->getProperties().set ("pelkArcColour", (juce::int64) LoudnessUI::colour.getARGB());
    }

    measureButton.onClick = [this] { measureOrApply(); };
    checkButton.onClick = [this] { toggleCheck(); };

    for (auto* child : std::initializer_list<juce::Component*> { &led, &modeButtons, &targets, &ceilingButtons,
                                                                 &measureButton, &checkButton, &display })
        addAndMakeVisible (child);

    pelk::setHelp (led, "Loudness On / Off",
                   "Switches LOUDNESS in or out, to compare. In, it sets the final level - OUTPUT LEVEL is set aside - "
                   "and true peaks stay under the CEILING you choose.");
    pelk::setHelp (*this, "Loudness",
                   "Brings the voice to a standard loudness (LUFS) for podcasts, streaming or broadcast. Its LED "
                   "switches it in, like any other stage.");
    pelk::setHelp (*modeButtons.buttons[0], "Auto",
                   "Gently rides the level towards the target, holding still in pauses. On AUDIOBOOK it holds still "
                   "while you record, so a narration keeps its natural dynamics.");
    pelk::setHelp (*modeButtons.buttons[1], "Measure",
                   "The accurate way for finished recordings: press MEASURE, play the section through, press APPLY - "
                   "it works out the one fixed gain that puts it on target. A clean change of volume after every "
                   "stage, so the LIMITER keeps its sound.");
    pelk::setHelp (targets, "Targets",
                   "The loudness to aim for. PODCAST -16 LUFS, STREAMING -14, BROADCAST -23, AUDIOBOOK -19 (which "
                   "also sets CEILING to -3 for Audible's ACX). CUSTOM: click its number to type your own.");
    pelk::setHelp (targets.customLabel, "Custom Target",
                   "Click to type your own target in LUFS, from -36 to -6 (e.g. -24 for US broadcast).");
    pelk::setHelp (*ceilingButtons.buttons[0], "Ceiling -1 dBTP",
                   "How high peaks may go: no true peak over -1 dBTP, which is what podcast apps, streaming services "
                   "and broadcasters ask for. The usual choice.");
    pelk::setHelp (*ceilingButtons.buttons[1], "Ceiling -3 dBTP",
                   "No peak over -3 dB, which Audible's audiobook rules (ACX) ask for. It measures between the "
                   "samples, as dBTP means, so what you pick is what you get.");
    pelk::setHelp (checkButton, "Check",
                   "Arms Audible's ACX check, then bounce or play the whole file through once - RMS, PEAK and NOISE "
                   "fill in as it goes, green if they meet the spec. There is nothing to apply: it only reports. "
                   "Press again to stop.");
    pelk::setHelp (measureButton, "Measure / Apply",
                   "MEASURE starts a fresh measurement: play the voice through (start to finish is best; stopping, "
                   "starting and looping are fine). APPLY then sets the gain that puts it on the target. Afterwards "
                   "the reading carries on, to check the result.");
    pelk::setHelp (display, "Loudness",
                   "The ladder: the loudness over the last 3 seconds against the target (the teal mark). The number: "
                   "in MEASURE, the integrated LUFS that delivery specs mean; in AUTO, the LIVE LEVEL it steers by.");
}

LoudnessStrip::~LoudnessStrip() = default;

// Reads the switch as on only above 0.5.
bool LoudnessStrip::isOn() const
{
    return processor.parameterValue ("loudnessOn") > 0.5f;
}

// Rounds the raw parameter value to its choice index.
int LoudnessStrip::choice (const char* id) const
{
    return juce::roundToInt (processor.parameterValue (id));
}

// Both layout and painting are offset by the margin, so both are redone.
void LoudnessStrip::setShadowMargin (int margin)
{
    shadowMargin = margin;
    resized();
    repaint();
}

void LoudnessStrip::setSoloed (bool shouldBeSoloed)
{
    if (soloed == shouldBeSoloed)
        return;

    soloed = shouldBeSoloed;
    repaint();
}

void LoudnessStrip::measureOrApply()
{
    auto& p = processor;

    // First press: asks the audio side to restart the integrated reading and arms measuring. The
    // next press, made while armed, applies.
    if (! p.measureArmed.load())
    {
        exchange (p.resetIntegrated, true);
        exchange (p.measureArmed, true);
        return;
    }

    const auto measured = p.integratedLufs.load();

    // Nothing measured yet (or a reading that is not a number): nothing to apply.
    if (! (measured > noValue) || ! std::isfinite (measured))
    {
        // Starts the two-second "NO VOICE HEARD YET" status instead of applying.
        noVoiceTimer = noVoiceSeconds;
        return;
    }

    const auto target = p.getLoudnessTarget();
    // The gain the current base gives, target − base, limited to ±24 dB. It is 0 before any base
    // exists.
    const auto gain = p.baseActive.load() ? juce::jlimit (-24.0f, 24.0f, target - p.loudnessBase.load()) : 0.0f;

    // How far the reading moved per dB of gain between the previous APPLY and this one; below 1
    // the stages after the gain are compressing.
    auto factor = 1.0f;

    // Needs more than 0.3 dB of change in gain, so the division never uses a tiny difference.
    // Example: the last APPLY used 2 dB and read −18; now the gain is 6 and the reading −16. The
    // factor is (−16 + 18) / (6 − 2) = 0.5, within the 0.5..1 limits.
    if (p.hasApplied.load() && std::abs (gain - p.lastApplyGain) > 0.3f)
        factor = juce::jlimit (0.5f, 1.0f, (measured - p.lastApplyLufs) / (gain - p.lastApplyGain));

    exchange (p.hasApplied, true);
    p.lastApplyGain = gain;
    p.lastApplyLufs = measured;

    // Chosen so the next target − base equals gain + (target − measured) / factor. Example: target
    // −16, measured −18, gain 0 and factor 1 give a base of −18 and a new gain of +2. With a
    // factor of 0.5 the correction doubles to 4 dB.
    const auto base = target - ((target - measured) / factor + gain);

    p.loudnessBase.exchange (base);
    exchange (p.baseActive, true);
    exchange (p.measureArmed, false);
    // Disarms and asks for a fresh integrated reading, so the measurement after APPLY reports the
    // result rather than the old level.
    exchange (p.resetIntegrated, true);

    // The base is also written into the state tree, and the host is told that non-parameter state
    // changed.
    p.apvts.state.setProperty ("loudnessBase", (double) base, nullptr);
    p.updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true));
}

void LoudnessStrip::toggleCheck()
{
    auto& p = processor;

    // Stopping only clears the running flag; the readings are kept. Starting asks for a reset
    // before running.
    if (p.checkRunning.load())
    {
        exchange (p.checkRunning, false);
        return;
    }

    exchange (p.resetCheck, true);
    exchange (p.checkRunning, true);
}

void LoudnessStrip::refresh (const VoiceProcessor::MeterReadings& raw, float seconds)
{
    auto& p = processor;

    // While the stage is off, any armed measurement is dropped and nothing shown is updated.
    if (! isOn())
    {
        if (p.measureArmed.load())
            exchange (p.measureArmed, false);

        return;
    }

    auto r = shownReadings (raw);
    // Negative or non-finite elapsed time counts as zero, so no timer runs backwards.
    const auto s = juce::jmax (finiteOr (seconds, 0.0f), 0.0f);

    // Until the audio thread takes a restart asked for here (MEASURE, APPLY), the published
    // measurement is the old one: a stopped transport would otherwise show the measurement just
    // applied as still off target.
    if (p.resetIntegrated.load())
    {
        r.integratedLufs = noValue;
        r.measuredSeconds = 0.0f;
    }

    const auto mode = choice ("loudnessMode");
    audiobook = choice ("loudnessTarget") == Loudness::audiobookTarget;

    // Compared with shownMode and shownAudiobook, which resized sets, so a change in either
    // triggers one new layout.
    if (mode != shownMode || audiobook != shownAudiobook)
        resized();

    const auto measureMode = mode == Loudness::measureMode;

    // Leaving MEASURE mode drops an armed measurement.
    if (! measureMode && p.measureArmed.load())
        exchange (p.measureArmed, false);

    const auto autoMode = ! measureMode;
    const auto target = p.getLoudnessTarget();
    const auto number = autoMode ? r.ridingLufs : r.integratedLufs;

    // The ladder falls at most 20 LU a second; the number changes at most four times a second.
    const auto newLevel = juce::jmax (display.level - 20.0f * s, r.shortTermLufs);
    auto displayChanged = std::abs (newLevel - display.level) > shownStep || target != display.target
                          || autoMode != display.autoMode;
    display.level = newLevel;
    display.numberTimer -= s;

    if (display.numberTimer <= 0.0f)
    {
        // Reloading the timer limits the number to four updates a second, even though the ladder
        // moves on every tick.
        display.numberTimer = 0.25f;
        displayChanged = displayChanged || std::abs (number - display.number) > 0.01f;
        display.number = number;
    }

    display.target = target;
    display.autoMode = autoMode;

    if (displayChanged)
        display.repaint();

    const auto armed = p.measureArmed.load();
    // dontSendNotification keeps this from firing onClick, which would arm or apply.
    measureButton.setToggleState (armed, juce::dontSendNotification);

    // The text changes only when it differs, which avoids a repaint on every tick.
    if (const juce::String text (armed ? "APPLY" : "MEASURE"); measureButton.getButtonText() != text)
    {
        measureButton.setButtonText (text);
        measureButton.repaint();
    }

    checkRms = r.checkRmsDb;
    checkNoise = r.checkNoiseDb;

    // Measuring an audiobook always runs the check alongside.
    if (audiobook && measureMode && armed && ! p.checkRunning.load())
    {
        exchange (p.resetCheck, true);
        exchange (p.checkRunning, true);
    }

    const auto checking = p.checkRunning.load();
    checkButton.setToggleState (checking, juce::dontSendNotification);

    if (const juce::String text (checking ? "CHECKING" : "CHECK"); checkButton.getButtonText() != text)
    {
        checkButton.setButtonText (text);
        checkButton.repaint();
    }

    // resized shows the check button only in AUTO with the audiobook target. A new layout runs
    // when the two are out of step.
    if ((autoMode && audiobook) != checkButton.isVisible())
        resized();

    // Wraps at 1.2 s, so paint's cosine pulse repeats smoothly.
    pulsePhase = std::fmod (pulsePhase + s, pulseSeconds);
    // left is the time before clamping, so the warning shows only while time truly remains. With
    // 0.05 s left and a 0.1 s tick, left is −0.05 and the status moves on.
    const auto left = noVoiceTimer - s;
    noVoiceTimer = juce::jmax (left, 0.0f);

    juce::String newStatus;
    juce::Colour newColour;

    // The first matching case wins. ON TARGET allows ±0.5 LU. Example: −17.2 against −16 gives d =
    // −1.2, shown as "1.2 LOW - MEASURE AGAIN". PLAY TO CHECK shows until at least 5 s have been
    // measured.
    if (measureMode)
    {
        if (left > 0.0f)
            newStatus = "NO VOICE HEARD YET", newColour = colours::meterAmber;
        else if (armed)
            newStatus = "MEASURING " + juce::String (juce::roundToInt (r.measuredSeconds)) + " S", newColour = LoudnessUI::colour;
        else if (! p.baseActive.load())
            newStatus = "NOT MEASURED YET", newColour = colours::muted;
        else if (r.integratedLufs <= -99.0f || r.measuredSeconds < 5.0f)
            newStatus = "PLAY TO CHECK", newColour = colours::muted;
        else if (const auto d = r.integratedLufs - target; std::abs (d) <= 0.5f)
            newStatus = "ON TARGET", newColour = colours::meterGreen;
        else
            newStatus = oneDecimal (std::abs (d)) + (d < 0.0f ? " LOW" : " HIGH") + " - MEASURE AGAIN",
            newColour = colours::meterAmber;
    }
    else
    {
        // The priority is recording hold, then no voice, then peaks at the ceiling, then pause
        // hold, then riding.
        if (r.recordingHold)
            newStatus = "HELD WHILE RECORDING", newColour = LoudnessUI::colour;
        else if (r.ridingLufs <= -99.0f)
            newStatus = "WAITING FOR VOICE", newColour = colours::muted;
        else if (r.peaksAtCeiling)
            newStatus = "PEAKS AT CEILING", newColour = colours::meterAmber;
        else if (r.holding)
            newStatus = "HOLDING (PAUSE)", newColour = colours::muted;
        else
            newStatus = "RIDING THE LEVEL", newColour = LoudnessUI::colour;
    }

    ceilingDb = r.ceilingDb;
    const auto peaks = autoMode && r.peaksAtCeiling;
    const auto measuringNow = measureMode && armed;

    // The check's readings are on show with the Audiobook target; they move while the rest may not.
    const auto checkMoved = audiobook
                            && (std::abs (checkRms - shownCheckRms) > shownStep || std::abs (checkNoise - shownCheckNoise) > shownStep);

    // While measuring, measuringNow forces a repaint on every tick for the pulse. The measuring
    // flag then forces one more on the tick it stops, to clear the dot.
    const auto changed = newStatus != status || newColour != statusColour || std::abs (r.autoGainDb - gainDb) > shownStep
                         || std::abs (r.truePeakDb - truePeakDb) > shownStep || r.ceilingDb != shownCeilingDb
                         || peaks != peaksFlag || measuringNow || measuring || checkMoved;

    if (! changed)
        return;

    // The shown copies are updated only on a repaint, so small drifts add up until they pass
    // shownStep.
    status = newStatus;
    statusColour = newColour;
    gainDb = r.autoGainDb;
    truePeakDb = r.truePeakDb;
    shownCeilingDb = r.ceilingDb;
    peaksFlag = peaks;
    measuring = measuringNow;
    shownCheckRms = checkRms;
    shownCheckNoise = checkNoise;
    repaint();
}

void LoudnessStrip::resized()
{
    const auto w = getWidth(), h = getHeight(), m = shadowMargin;
    const auto ledBox = juce::jmin (w, 38);
    // The LED sits in the top-right corner, at most 38 pixels wide and 40 high.
    led.setBounds (w - ledBox, m, juce::jmax (ledBox - m - 2, 0), juce::jmin (juce::jmax (h - m, 0), 40));

    constexpr int x = 9;
    // Content width, w − m − 18, never below zero.
    const auto c = juce::jmax (w - m, 18) - 18;
    auto y = m + 52;
    // The space below the header (m + 52) and above a bottom margin of m + 12. The display takes
    // up to 144 pixels of it at the bottom, then a 10-pixel gap; the remaining rows stack from the
    // top.
    auto available = juce::jmax (juce::jmax (h - m - 52, 0) - m - 12, 0);

    const auto displayHeight = juce::jmin (available, 144);
    display.setBounds (x, m + 52 + available - displayHeight, c, displayHeight);
    available -= displayHeight;
    available -= juce::jmin (available, 10);

    // Each row gets what it asks for or what is left, whichever is smaller. On a short strip the
    // lower rows shrink to zero height instead of overlapping.
    const auto take = [&] (int wanted)
    {
        const auto height = juce::jmin (available, wanted);
        const auto top = y;
        y += height;
        available -= height;
        return std::pair { top, height };
    };

    const auto [modeY, modeHeight] = take (24);
    modeButtons.setBounds (x, modeY, c, modeHeight);
    take (6);

    const auto [targetsY, targetsHeight] = take (125);
    targets.setBounds (x, targetsY, c, targetsHeight);
    take (5);

    const auto [ceilingY, ceilingHeight] = take (22);
    ceilingArea = { x, ceilingY, c, ceilingHeight };
    const auto ceilingWidth = juce::jmin (c, 66);
    // Right-aligned, at most 66 wide, beside the "CEILING" label that paint draws in ceilingArea.
    ceilingButtons.setBounds (juce::jmax (w - m, 18) - ceilingWidth - 9, ceilingY, ceilingWidth, ceilingHeight);
    take (6);

    // Records what this layout was made for; refresh compares against it.
    shownMode = choice ("loudnessMode");
    shownAudiobook = audiobook;
    const auto measureMode = shownMode == Loudness::measureMode;

    // Three readout rows with the audiobook target, two otherwise.
    const auto [readoutY, readoutHeight] = take (audiobook ? 45 : 30);
    readoutArea = { 11, readoutY, juce::jmax (w - m, 22) - 22, juce::jmax (readoutHeight, 0) };
    take (5);

    const auto buttonHeight = juce::jmin (available, 26);
    measureButton.setBounds (x, y, c, buttonHeight);
    checkButton.setBounds (x, y, c, buttonHeight);
    measureButton.setVisible (measureMode);
    checkButton.setVisible (audiobook && ! measureMode);

    // In MEASURE the status sits under the button. With the check button shown there is no status.
    // Otherwise the status takes the button's place, up to 46 high.
    if (measureMode)
        statusArea = { x, y + buttonHeight, c, juce::jmin (available - buttonHeight, 20) };
    else if (checkButton.isVisible())
        statusArea = {};
    else
        statusArea = { x, y, c, juce::jmin (available, 46) };
}

juce::Array<LoudnessStrip::Readout> LoudnessStrip::readouts() const
{
    juce::Array<Readout> rows;

    const auto peakText = truePeakDb <= -99.0f ? juce::String ("-inf") : oneDecimal (truePeakDb) + " dBTP";

    // The audiobook rows are green inside the bounds coded here: RMS between −23 and −18 dB, peak
    // at or below −3, noise at or below −60.
    if (audiobook)
    {
        rows.add ({ "RMS", checkRms <= -99.0f ? juce::String ("--") : oneDecimal (checkRms) + " dB",
                    checkRms <= -99.0f ? colours::faint
                                       : checkRms >= -23.0f && checkRms <= -18.0f ? colours::meterGreen : colours::meterAmber });
        rows.add ({ "PEAK", peakText,
                    truePeakDb <= -99.0f ? colours::faint : truePeakDb <= -3.0f ? colours::meterGreen : colours::meterAmber });
        rows.add ({ "NOISE", checkNoise <= -99.0f ? juce::String ("--") : oneDecimal (checkNoise) + " dB",
                    checkNoise <= -99.0f ? colours::faint : checkNoise <= -60.0f ? colours::meterGreen : colours::meterAmber });
        return rows;
    }

    // Gains under 0.05 dB show as 0.0, so "-0.0" never appears; "+" is added only above 0.05.
    // Example: 0.04 shows "0.0 dB" and 0.3 shows "+0.3 dB".
    const auto shownGain = std::abs (gainDb) < 0.05f ? 0.0f : gainDb;
    rows.add ({ "GAIN", (gainDb > 0.05f ? "+" : "") + oneDecimal (shownGain) + " dB", peaksFlag ? colours::meterAmber : colours::text });
    // Red when the true peak exceeds the ceiling.
    rows.add ({ "PEAK", peakText, truePeakDb > ceilingDb ? colours::meterRed : colours::text });
    return rows;
}

void LoudnessStrip::drawReadout (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& label,
                                 const juce::String& value, juce::Colour colour)
{
    g.setColour (colours::muted);
    g.setFont (printed (10.83f, 1, 0.1f));
    g.drawText (label, area, juce::Justification::centredLeft, false);

    g.setColour (colour);
    g.setFont (printed (13.44f, 2, 0.02f));
    g.drawText (value, area, juce::Justification::centredRight, false);
}

void LoudnessStrip::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight(), m = shadowMargin;
    const auto on = isOn();

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF25262B), 0.0f, 0.0f, juce::Colour (0xFF1F2024), 0.0f, (float) h, false));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 4.0f);

    const juce::Rectangle<float> edge { 0.5f, 0.5f, (float) juce::jmax (w - 1, 0), (float) juce::jmax (h - 1, 0) };

    // Soloed, the edge is drawn thicker in the stage colour. Otherwise the edge dims when the
    // stage is off.
    if (soloed)
    {
        g.setColour (LoudnessUI::colour.withAlpha ((juce::uint8) 0x80));
        g.drawRoundedRectangle (edge, 4.0f, 1.5f);
    }
    else
    {
        g.setColour (LoudnessUI::colour.withAlpha ((juce::uint8) (on ? 56 : 25))
                         .overlaidWith (colours::panelEdge.withAlpha ((juce::uint8) 0xD9)));
        g.drawRoundedRectangle (edge, 4.0f, 1.0f);
    }

    g.setColour (juce::Colour (0x73000000));
    // A dark line over a light one separates the header from the body.
    g.fillRect (1, m + 39, w - 2 - m, 1);
    g.setColour (juce::Colour (0x0FFFFFFF));
    g.fillRect (1, m + 40, w - 2 - m, 1);

    g.setColour (juce::Colour (on ? 0xEBE9E5DC : 0x66E9E5DC));
    ModulePanel::drawTitle (g, "LOUDNESS", { 40, m, juce::jmax (w - m - 80, 0), 40 });

    g.setColour (colours::muted);
    g.setFont (printed (10.83f, 1, 0.1f));
    g.drawText ("CEILING", ceilingArea, juce::Justification::centredLeft, false);

    // Readout rows, stacked from the top.
    const auto rowHeight = audiobook ? 15 : 16;
    auto rows = readoutArea;

    // Each row is cut from the top of what remains of readoutArea, and a row is never taller than
    // that remainder.
    for (const auto& row : readouts())
        drawReadout (g, rows.removeFromTop (juce::jmin (rows.getHeight(), rowHeight)), row.label, row.value, row.colour);

    // Status line, with a pulsing dot while measuring.
    auto text = statusArea;

    if (measuring)
    {
        const auto sx = statusArea.getX(), sy = statusArea.getY(), sw = statusArea.getWidth(), sh = statusArea.getHeight();
        // Runs from 1 at phase 0 down to 0 at 0.6 s and back, once every pulseSeconds.
        const auto pulse = 0.5f * std::cos (juce::MathConstants<float>::twoPi * pulsePhase / pulseSeconds) + 0.5f;
        const auto dotBox = juce::jmin (sw, 10);

        juce::Path dot;
        // A 7-pixel dot centred in a box up to 10 wide. The text then starts after that box plus a
        // gap of up to 2 pixels.
        dot.addEllipse ((float) (sx + (dotBox - 7) / 2), (float) (sy + (sh - 7) / 2), 7.0f, 7.0f);
        juce::DropShadow (LoudnessUI::colour.withAlpha ((juce::uint8) juce::roundToInt (0.7f * pulse * 255.0f)), 6, {}).drawForPath (g, dot);
        g.setColour (LoudnessUI::colour.withAlpha (0.35f + 0.65f * pulse));
        g.fillPath (dot);

        text.removeFromLeft (dotBox + juce::jmin (sw - dotBox, 2));
    }

    g.setColour (statusColour);
    g.setFont (printed (9.69f, 1, 0.1f));
    // At most two lines, and the text may be squeezed to 80 % of its width before being cut.
    g.drawFittedText (status, text, measuring ? juce::Justification::centredLeft : juce::Justification::centred, 2, 0.8f);
}

// Only while the stage is off, the body below the header is veiled with rounded bottom corners.
// The header row with the LED stays unveiled.
void LoudnessStrip::paintOverChildren (juce::Graphics& g)
{
    if (isOn())
        return;

    const auto w = getWidth(), h = getHeight(), m = shadowMargin;
    juce::Path veil;
    veil.addRoundedRectangle (0.0f, (float) (m + 40), (float) w, (float) juce::jmax (h - m - 40, 0), 4.0f, 4.0f,
                              false, false, true, true);
    g.setColour (colours::window.withAlpha ((juce::uint8) 0x73));
    g.fillPath (veil);
}
