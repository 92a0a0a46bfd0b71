/*
 * Builds the expander's panel: five knobs bound to the expander parameters and a one-meter box for
 * its current gain reduction, placed by the shared dynamics layout. On each tick, refresh reads
 * the expander's entry in the readings' gain reductions and shows it on the meter. It also turns
 * that reduction into a glow for threshold and ratio, while the timing and range knobs stay dark.
 */
#include "panels/ExpanderPanel.h"

#include "panels/DynamicsLayout.h"
#include "panels/PanelReadings.h"

#include "kit/Help.h"
#include "kit/Palettes.h"

namespace
{
constexpr int stageIndex = 1;          // the expander's place in the readings' gain reductions
constexpr float fullGlowAtDb = 12.0f;  // threshold and ratio glow fully from this much reduction
} // namespace

// Every knob takes the base class's colour, which is ready before them because a base is built
// before any member; each knob attaches to its own parameter.
ExpanderPanel::ExpanderPanel (juce::AudioProcessorValueTreeState& state)
    : StagePanel (state, "expanderOn", "Expander", qvl::style::colours::expander),
      thresholdKnob (state, "expanderThreshold", "Threshold", colour, false),
      ratioKnob (state, "expanderRatio", "Ratio", colour, false),
      attackKnob (state, "expanderAttack", "Attack", colour, false),
      releaseKnob (state, "expanderRelease", "Release", colour, false),
      rangeKnob (state, "expanderRange", "Range", colour, false)
{
    // The meter itself is not added here: it reaches the screen inside reductionBox, which holds
    // it from construction.
    for (auto* child : std::initializer_list<juce::Component*> { &thresholdKnob, &ratioKnob, &attackKnob, &releaseKnob,
                                                                 &rangeKnob, &reductionBox })
        addAndMakeVisible (child);

    pelk::setHelp (thresholdKnob, "Threshold",
                   "Below this level (measured as RMS: how loud it sounds, not its sharpest peaks), the sound is turned "
                   "down further - set it just above the room noise and below your quietest words.");
    pelk::setHelp (ratioKnob, "Ratio",
                   "How hard the gaps are turned down. The default, 1.9:1, is gentle and natural. 2:1 = every 1 dB under "
                   "THRESHOLD becomes 2 dB under; 10:1 and up acts as a gate.");
    pelk::setHelp (attackKnob, "Attack",
                   "How quickly it hears the voice come back (its RMS averaging time; 16 ms by default). It opens almost "
                   "at once after that.");
    pelk::setHelp (releaseKnob, "Release",
                   "How gently it closes when the voice stops (142 ms by default). Slower sounds more natural; too fast "
                   "can cut off word endings.");
    pelk::setHelp (rangeKnob, "Range",
                   "The most it will turn the gaps down. FULL = no limit; 10-15 dB keeps a little room sound so it never "
                   "sounds gated.");
    pelk::setHelp (reductionBox, "Range Reduction",
                   "How far the expander is turning the sound down right now (it should rise in the gaps and drop to 0 "
                   "on words).");
}

ExpanderPanel::~ExpanderPanel() = default;

void ExpanderPanel::layOut (juce::Rectangle<int> area)
{
    DynamicsLayout::place (area, thresholdKnob, ratioKnob, attackKnob, releaseKnob, rangeKnob, reductionBox);
}

void ExpanderPanel::refresh (const VoiceProcessor::MeterReadings& readings, float seconds)
{
    // A reading that is not finite counts as 0 dB of reduction, so the meter falls and the knobs
    // go dark.
    const float reduction = panelReadings::orSilence (readings.gainReduction[stageIndex]);
    // Only the first value carries the reduction; the second is always 0.
    reductionMeter.update ({ reduction, 0.0f }, seconds);

    // Worked: 6 dB of reduction over the 12 dB full point gives 0.5, 15 dB clamps to 1, and a
    // negative reading clamps to 0.
    const float glow = panelReadings::reductionGlow (reduction, fullGlowAtDb);
    thresholdKnob.updateGlow (glow, seconds);
    ratioKnob.updateGlow (glow, seconds);
    // Attack, release and range are still updated each tick, with a target of 0, so they stay dark
    // while threshold and ratio glow.
    attackKnob.updateGlow (0.0f, seconds);
    releaseKnob.updateGlow (0.0f, seconds);
    rangeKnob.updateGlow (0.0f, seconds);
}
