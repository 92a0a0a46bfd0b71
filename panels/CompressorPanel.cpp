/*
 * Builds the compressor stage panel: five knobs bound to the compressor parameters and a
 * gain-reduction meter, arranged by DynamicsLayout. Each refresh takes the compressor's entry from
 * the readings' gain reductions and feeds it to the meter. From the same value it sets the glow of
 * threshold and ratio, while attack, release and makeup are always given no glow.
 */
#include "panels/CompressorPanel.h"

#include "panels/DynamicsLayout.h"
#include "panels/PanelReadings.h"

#include "kit/Help.h"
#include "kit/Palettes.h"

namespace
{
// Index into readings.gainReduction; the de-esser panel uses VoiceProcessor::deEsserStage for its
// own entry.
constexpr int stageIndex = 2;         // the compressor's place in the readings' gain reductions
constexpr float fullGlowAtDb = 6.0f;  // threshold and ratio glow fully from this much reduction
} // namespace

CompressorPanel::CompressorPanel (juce::AudioProcessorValueTreeState& state)
    : StagePanel (state, "compressorOn", "Compressor", qvl::style::colours::compressor),
      thresholdKnob (state, "compressorThreshold", "Threshold", colour, false),
      ratioKnob (state, "compressorRatio", "Ratio", colour, false),
      attackKnob (state, "compressorAttack", "Attack", colour, false),
      releaseKnob (state, "compressorRelease", "Release", colour, false),
      makeupKnob (state, "compressorMakeup", "Makeup", colour, false)
{
    // The meter is not added here: it is shown inside reductionBox, which was built with a pointer
    // to it.
    for (auto* child : std::initializer_list<juce::Component*> { &thresholdKnob, &ratioKnob, &attackKnob, &releaseKnob,
                                                                 &makeupKnob, &reductionBox })
        addAndMakeVisible (child);

    pelk::setHelp (thresholdKnob, "Threshold",
                   "The level where compression starts (measured as RMS: how loud it sounds, not its sharpest peaks). "
                   "Lower = more of the voice is evened out.");
    pelk::setHelp (ratioKnob, "Ratio",
                   "How firmly it evens out. 3:1 = a word 9 dB over THRESHOLD comes out 3 dB over. 2:1-4:1 suits most "
                   "voiceover.");
    pelk::setHelp (attackKnob, "Attack",
                   "How quickly it clamps down on a loud word (its RMS averaging time; 16 ms by default, which lets the "
                   "start of each word through and keeps the voice crisp).");
    pelk::setHelp (releaseKnob, "Release",
                   "How quickly it lets go afterwards (100 ms by default). After long stretches of heavy compression the "
                   "last few dB let go more slowly, which keeps it smooth. Too fast can sound pumpy.");
    pelk::setHelp (makeupKnob, "Makeup", "Turns the evened-out voice back up to make up for what compression took off.");
    pelk::setHelp (reductionBox, "Gain Reduction",
                   "How far the compressor is turning the voice down right now. 3-6 dB on loud words is a typical "
                   "voiceover setting.");
}

CompressorPanel::~CompressorPanel() = default;

void CompressorPanel::layOut (juce::Rectangle<int> area)
{
    // The argument order decides the rows: threshold and ratio in the top pair, attack and release
    // below them, makeup across the width, and the box along the bottom.
    DynamicsLayout::place (area, thresholdKnob, ratioKnob, attackKnob, releaseKnob, makeupKnob, reductionBox);
}

void CompressorPanel::refresh (const VoiceProcessor::MeterReadings& readings, float seconds)
{
    const float reduction = panelReadings::orSilence (readings.gainReduction[stageIndex]);
    // The meter is given a single reading, with a second value of 0.
    reductionMeter.update ({ reduction, 0.0f }, seconds);

    // Both glowing knobs share one value, so they always light together.
    const float glow = panelReadings::reductionGlow (reduction, fullGlowAtDb);
    thresholdKnob.updateGlow (glow, seconds);
    ratioKnob.updateGlow (glow, seconds);
    // These three are always given 0, so only the threshold and ratio knobs respond to gain
    // reduction.
    attackKnob.updateGlow (0.0f, seconds);
    releaseKnob.updateGlow (0.0f, seconds);
    makeupKnob.updateGlow (0.0f, seconds);
}
