/*
 * Builds the input stage's panel: trim, Clarify and drive knobs, three colour choice buttons, and
 * a levels box of IN, CLARIFY and OUT meters with a PEAK lamp. Layout stacks two control rows over
 * the box. Each tick, refresh shows the incoming and after-stage peaks and the Clarify cut, and
 * feeds the louder after-stage peak to the lamp. It then reads the colour and drive parameters
 * straight from the state, enabling drive only outside CLEAN and setting its glow.
 */
#include "panels/InputPanel.h"

#include "panels/PanelReadings.h"

#include "kit/Help.h"
#include "kit/Palettes.h"

#include <cmath>

namespace
{
// Pixel sizes for layOut, taken from the top in this order: first row, gap, second row, then box
// gap; the drive gap splits the second row, and the box gets whatever height is left.
constexpr int firstRowHeight = 112, clarifyWidth = 72, firstGap = 10, secondRowHeight = 82, driveWidth = 64,
              driveGap = 8, boxGap = 12;

constexpr float outRedLevel = -1.2f; // dB: the OUT meter's top LED and red readout, where the lamp turns red

// Drive glows from -30 dBFS after the stage, fully from -6 dBFS, scaled from 40 % at drive 0 to
// 100 % at drive 100.
float driveGlow (float peak, float drive)
{
    // e is the peak in dBFS plus 30, floored at -100 dBFS so a zero or negative peak never reaches
    // log10. Worked: a peak of 0.5 is about -6 dBFS, e about 24, full ramp, and drive 50 scales it
    // to 0.7; a peak of 0.1 (-20 dBFS) gives e 10, a ramp of about 0.42.
    const float e = (peak > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (peak)) : -100.0f) + 30.0f;
    return (0.4f + 0.006f * drive) * juce::jlimit (0.0f, 1.0f, e / 24.0f);
}
} // namespace

InputPanel::InputPanel (juce::AudioProcessorValueTreeState& parameterState)
    : StagePanel (parameterState, "inputOn", "Input", qvl::style::colours::input),
      trimKnob (parameterState, "inputTrim", "Input Trim", colour, true),
      colourButtons (parameterState, "inputColour", { "CLEAN", "TUBE", "SOLID" }, colour, { 0, 1, 2 }),
      driveKnob (parameterState, "inputDrive", "Drive", colour, false),
      clarifyKnob (parameterState, "inputClarify", "Clarify", colour, false),
      state (parameterState)
{
    for (auto* child : std::initializer_list<juce::Component*> { &trimKnob, &colourButtons, &driveKnob, &clarifyKnob,
                                                                 &levelsBox })
        addAndMakeVisible (child);

    colourButtons.setVertical (true);
    levelsBox.setLampLabel ("PEAK");
    outMeter.setTop (outRedLevel);

    pelk::setHelp (trimKnob, "Trim",
                   "Sets the level coming in. Aim for the IN meter (under LEVELS) to peak around -12 to -6 on your "
                   "loudest words.");
    pelk::setHelp (*colourButtons.buttons[0], "Clean",
                   "No colour: the sound passes through untouched - until it runs out of room just under 0 dB, where it "
                   "clips like a real analog preamp.");
    pelk::setHelp (*colourButtons.buttons[1], "Tube",
                   "The warmth of a valve preamp being pushed: adds soft, even harmonics (mostly the octave above each "
                   "note).");
    pelk::setHelp (*colourButtons.buttons[2], "Solid State",
                   "The edge of a transistor preamp being pushed: adds firmer, odd harmonics for a more forward, gritty "
                   "sound.");
    pelk::setHelp (driveKnob, "Drive",
                   "How hard TUBE or SOLID is pushed. Changes the tone, not the volume. (Does nothing in CLEAN.)");
    pelk::setHelp (clarifyKnob, "Clarify",
                   "Takes out boxy, muddy build-up (150-600 Hz), only where your voice has more than a clear voice "
                   "would. 0% = off.");
    pelk::setHelp (inMeter, "In", "The level arriving at the plugin, left and right, before TRIM touches it.");
    pelk::setHelp (clarifyMeter, "Clarify",
                   "How much mud CLARIFY is taking out right now, in dB. Nothing lit means your voice is clear there "
                   "already.");
    pelk::setHelp (outMeter, "Out",
                   "The level after TRIM, CLARIFY and COLOUR, left and right - what the rest of the chain receives.");
    pelk::setHelp (levelsBox, "Levels",
                   "What arrives, how much CLARIFY is cutting, and what leaves this stage. PEAK turns amber when the "
                   "voice comes within 5 dB of the input's limit (back TRIM off a little), and red only if it actually "
                   "hits it and distorts.");
}

InputPanel::~InputPanel() = default;

// Reads the parameter's current plain value through its raw atomic; an unknown id gives 0, which
// refresh treats as CLEAN and drive 0.
float InputPanel::plainValue (const char* parameterId) const
{
    const auto* value = state.getRawParameterValue (parameterId);
    return value != nullptr ? value->load() : 0.0f;
}

void InputPanel::layOut (juce::Rectangle<int> area)
{
    // Clarify takes a fixed-width column at the right of the first row and trim fills the rest;
    // the second row does the same with drive beside the colour buttons, plus a gap.
    auto firstRow = area.removeFromTop (firstRowHeight);
    clarifyKnob.setBounds (firstRow.removeFromRight (clarifyWidth));
    trimKnob.setBounds (firstRow);

    area.removeFromTop (firstGap);

    auto secondRow = area.removeFromTop (secondRowHeight);
    driveKnob.setBounds (secondRow.removeFromRight (driveWidth));
    secondRow.removeFromRight (driveGap);
    colourButtons.setBounds (secondRow);

    area.removeFromTop (boxGap);
    // The box takes all the remaining height, and gets none if the rows have already used the area
    // up.
    levelsBox.setBounds (area);
}

void InputPanel::refresh (const VoiceProcessor::MeterReadings& readings, float seconds)
{
    using panelReadings::orSilence;

    const float in[2] { orSilence (readings.inputPeak[0]), orSilence (readings.inputPeak[1]) };
    const float out[2] { orSilence (readings.afterInputPeak[0]), orSilence (readings.afterInputPeak[1]) };
    const float cut = orSilence (readings.clarifyCut);

    inMeter.update ({ in[0], in[1] }, seconds);
    // Clarify's single cut value is sent as both channels of its meter.
    clarifyMeter.update ({ cut, cut }, seconds);
    outMeter.update ({ out[0], out[1] }, seconds);

    // The lamp follows the louder after-stage channel, as a linear peak, against amberPeak and
    // redPeak.
    const float peak = juce::jmax (out[0], out[1]);
    levelsBox.setLamp (peakLamp.update (peak, seconds));

    // The buttons map CLEAN, TUBE and SOLID to 0, 1 and 2, so anything above 0.5 is a coloured
    // mode.
    const bool coloured = plainValue ("inputColour") > 0.5f;

    // The enabled state is set only when it changes, so the knob repaints once per switch rather
    // than on every tick.
    if (driveKnob.slider.isEnabled() != coloured)
    {
        driveKnob.slider.setEnabled (coloured);
        driveKnob.repaint();
    }

    driveKnob.updateGlow (coloured ? driveGlow (peak, plainValue ("inputDrive")) : 0.0f, seconds);
    trimKnob.updateGlow (0.0f, seconds);
    // Clarify glows a quarter of its cut in dB, fully from 4 dB: a 2 dB cut glows 0.5.
    clarifyKnob.updateGlow (juce::jlimit (0.0f, 1.0f, cut * 0.25f), seconds);
}
