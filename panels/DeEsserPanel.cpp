/*
 * Builds the de-esser panel around a SibilanceView showing the voice's top end as it enters the
 * de-esser. Each refresh reads the de-esser's gain reduction and drains the processor's
 * deEsserFifo into the view's analyser, or slides in a tick of silence when nothing came. It then
 * analyses at the processor's sample rate and hands the reduction to the view before repainting.
 * The same reduction lights the frequency and threshold knobs.
 */
#include "panels/DeEsserPanel.h"

#include "kit/Help.h"
#include "kit/Palettes.h"

#include <array>
#include <cmath>

namespace
{
constexpr int boxHeight = 144, gapAboveBox = 10;
constexpr int frequencyKnobHeight = 94, gapBetweenKnobs = 14, thresholdKnobHeight = 88;
// Worked through layOut: an area 600 high leaves the view 202 pixels tall.
constexpr int listenHeight = 32, listenInset = 2, gapAboveListen = 8, viewInset = 4;

// Full glow from this much reduction.
constexpr float fullGlowDb = 6.0f;

// Silence slid in on a tick that brought no samples, so a stopped voice decays on the display.
constexpr double silentTickSeconds = 0.033;
} // namespace

// The view is given the processor itself, since refresh later reaches the processor's ring through
// it.
DeEsserPanel::DeEsserPanel (VoiceProcessor& processor)
    : StagePanel (processor.apvts, "deEsserOn", "De-Esser", qvl::style::colours::deEsser),
      sibilanceView (processor),
      frequencyKnob (processor.apvts, "deEsserFrequency", "Frequency", colour, false),
      thresholdKnob (processor.apvts, "deEsserThreshold", "Threshold", colour, false)
{
    pelk::setHelp (sibilanceView, "Sibilance",
                   "The top end of your voice as it arrives. The S's are the hill; the line is FREQUENCY, and everything "
                   "to the right of it is what gets turned down. Put the line at the foot of the hill.");

    // Marks the switch with its style and the panel's colour as component properties.
    listenButton.getProperties().set ("voiceStyle", "listen");
    listenButton.getProperties().set ("pelkArcColour", (juce::int64) colour.getARGB());
    // Clicking flips the state, so the button works as an on/off switch.
    listenButton.setClickingTogglesState (true);

    // Attached only when the parameter exists; otherwise the switch toggles without being
    // connected to any parameter.
    if (processor.apvts.getParameter ("deEsserListen") != nullptr)
        listenAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (processor.apvts, "deEsserListen",
                                                                                                    listenButton);

    addAndMakeVisible (frequencyKnob);
    addAndMakeVisible (thresholdKnob);
    addAndMakeVisible (listenButton);
    addAndMakeVisible (sibilanceBox);
    addAndMakeVisible (sibilanceView);

    pelk::setHelp (frequencyKnob, "Frequency",
                   "Everything above this is turned down together when it gets too loud. Set it where the S's are loudest "
                   "and the vowels have dropped away - most voices 5-7 kHz, deep voices lower, bright ones up to 10.");
    pelk::setHelp (thresholdKnob, "Threshold",
                   "How loud the top end may get before it's turned down. Lower = more de-essing. It's gentle (about half a "
                   "dB of cut per dB over), so most work happens around -40 to -45 dB. Aim for 3-6 dB on the meter on each S.");
    pelk::setHelp (listenButton, "Listen",
                   "Hear only the top end the de-esser is listening to, so you can tune FREQUENCY to the S's. Switch it off "
                   "again to hear the whole voice.");
    pelk::setHelp (sibilanceBox, "Sibilance Gain Reduction", "How far the de-esser is turning the top end down right now.");
}

DeEsserPanel::~DeEsserPanel() = default;

void DeEsserPanel::layOut (juce::Rectangle<int> area)
{
    // The box goes at the bottom and the knobs at the top. The switch then goes at the bottom of
    // what remains, and the view takes the middle: 600 - 144 - 10 - 94 - 14 - 88 - 32 - 8 = 210,
    // less 4 at top and bottom.
    sibilanceBox.setBounds (area.removeFromBottom (boxHeight));
    area.removeFromBottom (gapAboveBox);
    frequencyKnob.setBounds (area.removeFromTop (frequencyKnobHeight));
    area.removeFromTop (gapBetweenKnobs);
    thresholdKnob.setBounds (area.removeFromTop (thresholdKnobHeight));
    listenButton.setBounds (area.removeFromBottom (listenHeight).reduced (listenInset, 0));
    area.removeFromBottom (gapAboveListen);
    sibilanceView.setBounds (area.reduced (0, viewInset));
}

void DeEsserPanel::refresh (const VoiceProcessor::MeterReadings& readings, float seconds)
{
    // A reading that is not a number shows as no reduction.
    const auto reduction = std::isfinite (readings.gainReduction[VoiceProcessor::deEsserStage])
                               ? readings.gainReduction[VoiceProcessor::deEsserStage]
                               : 0.0f;

    // The meter is given a single reading, with a second value of 0.
    reductionMeter.update ({ reduction, 0.0f }, seconds);

    auto& processor = sibilanceView.processor;
    auto& analyser = sibilanceView.analyser;

    // Drain the ring through a scratch area on the stack; the analyser keeps the newest 2048.
    std::array<float, pelk::AudioFifo::maxPull> pulled;
    auto total = 0;

    // Each pull returns how many samples it copied, at most the scratch size; the loop ends when
    // it returns 0.
    while (const auto n = processor.deEsserFifo.pull (pulled.data(), (int) pulled.size()))
    {
        analyser.push (pulled.data(), n);
        total += n;
    }

    // This can be 0, in which case analyse does nothing.
    const auto sampleRate = processor.getSampleRate();

    // At 48 kHz this slides in 1584 zeros. With no sample rate, the rate of 1 gives 0 samples and
    // pushSilence returns.
    if (total == 0)
        analyser.pushSilence ((int) (juce::jmax (sampleRate, 1.0) * silentTickSeconds));

    analyser.analyse (sampleRate);

    // The view keeps the reduction to draw on its next paint.
    sibilanceView.reduction = reduction;
    sibilanceView.repaint();

    // 3 dB of reduction gives a glow of 0.5; 6 dB or more gives full glow.
    const auto glow = juce::jlimit (0.0f, 1.0f, reduction / fullGlowDb);
    frequencyKnob.updateGlow (glow, seconds);
    thresholdKnob.updateGlow (glow, seconds);
}
