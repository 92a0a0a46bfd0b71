/*
 * Builds and drives the OUTPUT stage panel. The constructor binds the level knob, the phase-align
 * button and the loudness strip to the processor's parameter state. layOut stacks the knob, the
 * button and the meter box down the content area, while the strip fills the panel's right edge.
 * refresh is called with each tick's meter readings and the tick's length; it feeds both meters,
 * the PEAK lamp and the strip, and dims the level knob while loudness is on.
 */
#include "components/OutputPanel.h"

#include "kit/Help.h"
#include "kit/Palettes.h"

#include <cmath>

namespace
{
// A NaN or infinite reading counts as 0, so it never reaches the PEAK lamp's level comparisons.
float finitePeak (float value) noexcept
{
    return std::isfinite (value) ? std::abs (value) : 0.0f;
}
} // namespace

OutputPanel::OutputPanel (VoiceProcessor& processor)
    : StagePanel (processor.apvts, "outputOn", "Output", qvl::style::colours::output),
      level (processor.apvts, "outputLevel", "Output Level", colour, true),
      loudnessOnValue (processor.apvts.getRawParameterValue ("loudnessOn")),
      loudness (processor)
{
    addAndMakeVisible (loudness);
    // Keeps the stage's content clear of the 154-pixel strip area; layOut gives the strip at most
    // 150 pixels of it, leaving a small gap.
    setSideArea (stripArea);

    align.getProperties().set ("voiceStyle", "listen");
    align.getProperties().set ("pelkArcColour", (juce::int64) colour.getARGB());
    align.setClickingTogglesState (true);
    // Made after setClickingTogglesState, so each click flips the toggle state and the attachment
    // carries that state to the "outputPhaseAlign" parameter.
    alignAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (processor.apvts, "outputPhaseAlign", align);

    addAndMakeVisible (level);
    addAndMakeVisible (align);
    addAndMakeVisible (meters);
    meters.setLampLabel ("PEAK");

    pelk::setHelp (align, "Phase Align",
                   "Evens out a lopsided voice wave (peaks taller on one side than the other) without changing its "
                   "tone - more headroom, and smoother limiting. Most useful on deep voices.");
    pelk::setHelp (level, "Output Level",
                   "The final volume, after every stage. (Set aside - and dimmed - while LOUDNESS is on: LOUDNESS sets "
                   "the final level then.)");
    pelk::setHelp (inMeter, "In", "The level coming into the plugin, left and right, before any processing.");
    pelk::setHelp (outMeter, "Out",
                   "The level leaving the plugin, left and right. The top (red) segment lights at 0 dB and over.");
    pelk::setHelp (meters, "Levels",
                   "In and out, left and right. PEAK turns amber at -1 dB (close to the top), and red only if the "
                   "output actually goes over 0 dB - turn OUTPUT LEVEL down if it does.");
}

OutputPanel::~OutputPanel() = default;

void OutputPanel::layOut (juce::Rectangle<int> content)
{
    const auto w = getWidth(), h = getHeight();
    const auto stripWidth = juce::jmin (w, 150);
    // The strip runs the panel's full height at its right edge, narrowing with the panel when it
    // is under 150 pixels wide.
    loudness.setBounds (w - stripWidth, 0, stripWidth, h);

    const auto cx = content.getX(), cw = content.getWidth();
    auto y = content.getY();
    auto remaining = content.getHeight();

    // Hands out bands from the top of the content, each clamped to what is left. With 200 pixels:
    // level 112, gap 10, align 32, gap 12, and meters get the last 34. With 100 pixels, level gets
    // all 100 and the rest get 0.
    const auto take = [&] (int wanted)
    {
        const auto height = juce::jmin (remaining, wanted);
        const auto top = y;
        y += height;
        remaining -= height;
        return std::pair { top, height };
    };

    const auto [levelY, levelHeight] = take (112);
    level.setBounds (cx, levelY, cw, levelHeight);
    take (10);

    const auto [alignY, alignHeight] = take (32);
    // Inset 2 pixels on each side, and never a negative width.
    align.setBounds (cx + 2, alignY, juce::jmax (cw - 4, 0), alignHeight);
    take (12);

    meters.setBounds (cx, y, cw, remaining);
}

void OutputPanel::refresh (const VoiceProcessor::MeterReadings& readings, float seconds)
{
    inMeter.update ({ readings.inputPeak[0], readings.inputPeak[1] }, seconds);
    outMeter.update ({ readings.outputPeak[0], readings.outputPeak[1] }, seconds);

    // LOUDNESS sets the final level while it is on: the level knob is set aside.
    const auto wanted = loudnessOnValue == nullptr || loudnessOnValue->load (std::memory_order_relaxed) < 0.5f;

    // A missing "loudnessOn" parameter leaves the knob enabled. Only a change touches the slider,
    // so the knob is not repainted on every tick.
    if (wanted != levelEnabled)
    {
        levelEnabled = wanted;
        level.slider.setEnabled (wanted);
        level.repaint();
    }

    level.updateGlow (0.0f, seconds);

    // The lamp follows the louder of the two output channels.
    const auto peak = juce::jmax (finitePeak (readings.outputPeak[0]), finitePeak (readings.outputPeak[1]));
    meters.setLamp (peakLamp.update (peak, seconds));
    loudness.refresh (readings, seconds);
}
