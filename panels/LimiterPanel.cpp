/*
 * Builds the limiter's panel: threshold, ratio and release knobs, SOFT/HARD knee buttons, three
 * status lights and a gain-reduction box. On each tick refresh shows the limiter's gain reduction
 * and glows threshold and ratio from it. While the stage's led is toggled on, refresh also picks
 * one light from where the limiter's over reading lies, using the knee parameter read live through
 * its raw atomic.
 */
#include "panels/LimiterPanel.h"

#include "panels/PanelReadings.h"

#include "kit/Help.h"
#include "kit/Palettes.h"

namespace
{
constexpr int stageIndex = 4;        // the limiter's place in the readings' gain reductions
constexpr float fullGlowAtDb = 3.0f; // threshold and ratio glow fully from this much reduction
constexpr float noSignal = -100.0f;  // the limiter's "over" reading while nothing plays

// Pixel sizes for layOut: the box comes off the bottom first, then threshold, gap, the ratio and
// release row, gap and knee row come off the top, and the lights sit in what is left.
constexpr int boxHeight = 144, thresholdHeight = 94, rowGap = 14, rowHeight = 88, kneeHeight = 28, kneeInset = 6,
              lightsHeight = 32, lightsInset = 4;
} // namespace

LimiterPanel::LimiterPanel (juce::AudioProcessorValueTreeState& state)
    : StagePanel (state, "limiterOn", "Limiter", qvl::style::colours::limiter),
      thresholdKnob (state, "limiterThreshold", "Threshold", colour, false),
      ratioKnob (state, "limiterRatio", "Ratio", colour, false),
      releaseKnob (state, "limiterRelease", "Release", colour, false),
      // The parameter's choices are Hard = 0, Soft = 1; the buttons show SOFT first.
      kneeButtons (state, "limiterKnee", { "SOFT", "HARD" }, colour, { 1, 0 }),
      lights ({ { "BELOW", qvl::style::colours::meterGreen },
                { "SOFT", juce::Colour (0xfffacc15) },
                { "ABOVE", qvl::style::colours::limiter } }),
      knee (state.getRawParameterValue ("limiterKnee"))
{
    for (auto* child : std::initializer_list<juce::Component*> { &thresholdKnob, &ratioKnob, &releaseKnob, &kneeButtons,
                                                                 &lights, &reductionBox })
        addAndMakeVisible (child);

    pelk::setHelp (lights, "Threshold Lights",
                   "Where the voice is compared to THRESHOLD. Green: below it, untouched. Orange: above it, being "
                   "limited. Yellow (SOFT knee only): in the soft zone just under THRESHOLD, where the limiting eases in.");
    pelk::setHelp (releaseKnob, "Release",
                   "How quickly it lets go, shown as the time to recover from 10 dB of limiting (90 ms is the circuit's "
                   "own). Slower stops the level 'breathing' back up between words when it's working hard, and grabs a "
                   "touch more gently.");
    pelk::setHelp (ratioKnob, "Ratio",
                   "How firmly the level is held. From 1:1 (nothing) through 2:1 and 4:1 to infinity:1 (held at "
                   "THRESHOLD, the default). Past infinity it goes negative: the louder the voice goes in, the QUIETER "
                   "it comes out.");
    pelk::setHelp (*kneeButtons.buttons[1], "Hard Knee",
                   "Nothing happens until the voice reaches THRESHOLD, then it is held there firmly. The classic limiter "
                   "setting.");
    pelk::setHelp (*kneeButtons.buttons[0], "Soft Knee",
                   "Eases in gradually, starting well below THRESHOLD (it is already turning the voice down about 7 dB "
                   "when it gets there), so the limiting is smooth and hard to hear. Great for gently riding a voice's "
                   "level.");
    pelk::setHelp (thresholdKnob, "Threshold",
                   "The loudness ceiling. It goes by how loud the voice sounds (its RMS level), not by its peaks, so it "
                   "holds the level smoothly and naturally. A hidden safety catch after it stops any sharp peak going "
                   "over.");
    pelk::setHelp (reductionBox, "Gain Reduction", "How far the limiter is turning the voice down right now.");
}

LimiterPanel::~LimiterPanel() = default;

void LimiterPanel::layOut (juce::Rectangle<int> area)
{
    // The box is taken before the rows, so on a short panel it keeps its full height and the rows
    // above shrink instead.
    reductionBox.setBounds (area.removeFromBottom (boxHeight));
    thresholdKnob.setBounds (area.removeFromTop (thresholdHeight));

    area.removeFromTop (rowGap);
    auto row = area.removeFromTop (rowHeight);
    // An odd width leaves one pixel unused at the right: 181 gives two halves of 90.
    const int half = row.getWidth() / 2;
    ratioKnob.setBounds (row.removeFromLeft (half));
    releaseKnob.setBounds (row.removeFromLeft (half));

    area.removeFromTop (rowGap);
    kneeButtons.setBounds (area.removeFromTop (kneeHeight).reduced (kneeInset, 0));

    // Centred in what is left above the box; with less than its height it overlaps upwards.
    lights.setBounds (area.getX() + lightsInset, area.getY() + (area.getHeight() - lightsHeight) / 2,
                      juce::jmax (0, area.getWidth() - 2 * lightsInset), lightsHeight);
}

void LimiterPanel::refresh (const VoiceProcessor::MeterReadings& readings, float seconds)
{
    const float reduction = panelReadings::orSilence (readings.gainReduction[stageIndex]);
    reductionMeter.update ({ reduction, 0.0f }, seconds);

    const float glow = panelReadings::reductionGlow (reduction, fullGlowAtDb);
    // Full glow at 3 dB: 1.5 dB of limiting glows threshold and ratio at half.
    thresholdKnob.updateGlow (glow, seconds);
    ratioKnob.updateGlow (glow, seconds);
    releaseKnob.updateGlow (0.0f, seconds);

    // While led is not toggled on, selection stays none and no light is chosen.
    int selection = none;

    if (led.getToggleState())
    {
        // A non-finite over reading counts as -100 dB, below either knee start, so it picks BELOW.
        const float over = panelReadings::orSilence (readings.limiterOver, noSignal);
        const bool softKnee = knee != nullptr && knee->load() > 0.5f;
        const float start = softKnee ? softKneeStart : 0.0f;
        // Worked, soft knee: over +1 dB picks ABOVE, -3 dB lies between -7.55 and 0 and picks
        // SOFT, -10 dB picks BELOW. With the hard knee start is 0, so only a reading of exactly 0
        // reaches SOFT.
        selection = over > 0.0f ? above : (over >= start ? soft : below);
    }

    lights.setSelected (selection);
}
