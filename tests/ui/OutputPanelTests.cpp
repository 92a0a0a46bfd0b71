/*
 * Exercises the output panel against a test processor, where parameters are changed with setPlain
 * and the panel is driven by refresh calls that carry meter readings and a tick length. The level
 * knob's enabled state follows the loudness switch only on such a refresh, while the phase-align
 * toggle follows its parameter at once. The tests cover the knob set aside by loudness, the peak
 * lamp and its 0.3 s holds, where the loudness strip and content sit at various widths, what
 * refresh passes to the meters and the strip, and the align switch's style and help names.
 */
#include "components/OutputPanel.h"
#include "kit/Help.h"

#include "GuiHarness.h"
#include "support/TestProcessor.h"

#include <limits>
#include <vector>

namespace
{
class OutputPanelTest : public ::testing::Test
{
protected:
    // The layout tests below assume this 480 by 560 starting size.
    OutputPanelTest() { panel.setSize (480, 560); }

    // One editor tick of 33 ms by default; the left channel gets the given peak and the right half
    // of it, so 1.0 becomes 0.5 on the right.
    void tick (float peak = 0.0f, float seconds = 0.033f)
    {
        VoiceProcessor::MeterReadings readings;
        readings.outputPeak[0] = peak;
        readings.outputPeak[1] = peak * 0.5f;
        panel.refresh (readings, seconds);
    }

    // Declared before the panel so it is built first and destroyed last, since the panel holds a
    // reference to it.
    std::unique_ptr<VoiceProcessor> processor = makeProcessor();
    OutputPanel panel { *processor };
};
} // namespace

TEST_F (OutputPanelTest, LoudnessSetsTheLevelKnobAside)
{
    tick();
    EXPECT_TRUE (panel.level.slider.isEnabled());

    setPlain (*processor, "loudnessOn", 1.0f);
    tick();
    EXPECT_FALSE (panel.level.slider.isEnabled());
    // A set-aside knob publishes no glow; a missing property also reads as 0.
    EXPECT_DOUBLE_EQ ((double) panel.level.slider.getProperties().getWithDefault ("pelkGlow", 0.0), 0.0) << "no glow while set aside";

    setPlain (*processor, "loudnessOn", 0.0f);
    // The parameter is already off, but the knob keeps its old state until the panel is refreshed.
    EXPECT_FALSE (panel.level.slider.isEnabled()) << "only the next tick enables it";
    tick();
    EXPECT_TRUE (panel.level.slider.isEnabled());
}

// The knob's own flag is what counts: a disabled ancestor neither hides the change nor is undone
// by it.
TEST_F (OutputPanelTest, LevelKnobFollowsLoudnessWhileAnAncestorIsDisabled)
{
    juce::Component editor;
    editor.addAndMakeVisible (panel);
    editor.setEnabled (false);

    setPlain (*processor, "loudnessOn", 1.0f);
    tick();
    editor.setEnabled (true);
    EXPECT_FALSE (panel.level.slider.isEnabled()) << "set aside while LOUDNESS is on, whatever the editor did meanwhile";

    editor.setEnabled (false);
    setPlain (*processor, "loudnessOn", 0.0f);
    tick();
    editor.setEnabled (true);
    EXPECT_TRUE (panel.level.slider.isEnabled());
    editor.removeChildComponent (&panel);
}

// Ticks of 40 ms: the holds last 0.3 s, so a lamp lit by the first tick is still lit 7 ticks
// (0.28 s) later and gone after 8 (0.32 s).
TEST_F (OutputPanelTest, PeakLampWithItsHolds)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    struct Case
    {
        const char* what;
        std::vector<float> peaks;
        std::vector<int> lamps;
    };

    const std::vector<float> quiet7 (7, 0.1f);
    const auto then = [] (std::vector<float> a, const std::vector<float>& b) { a.insert (a.end(), b.begin(), b.end()); return a; };

    // Lamps read 0 off, 1 amber, 2 red; 0.8912509 is -1 dBFS. In the red case, 1.5 holds red for 8
    // ticks (up to 0.28 s), and the 9th and 10th ticks show the renewed 0.95 as amber.
    const Case cases[] {
        { "exactly 0 dBFS is amber", { 1.0f }, { 1 } },
        { "over 0 dBFS is red", { 1.0002f }, { 2 } },
        { "-1 dBFS is amber, just below is off", { 0.8912509f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.89f }, { 1, 1, 1, 1, 1, 1, 1, 1, 0 } },
        { "amber held 0.3 s", then ({ 0.95f }, quiet7), { 1, 1, 1, 1, 1, 1, 1, 1 } },
        { "amber released after 0.3 s", then (then ({ 0.95f }, quiet7), { 0.1f }), { 1, 1, 1, 1, 1, 1, 1, 1, 0 } },
        { "red held 0.3 s, then off", then (then ({ 1.5f }, quiet7), { 0.1f }), { 2, 2, 2, 2, 2, 2, 2, 2, 0 } },
        { "red wins over a renewed amber, then amber", then ({ 1.5f }, std::vector<float> (9, 0.95f)), { 2, 2, 2, 2, 2, 2, 2, 2, 1, 1 } },
        { "a peak that is not a number lights nothing", { nan }, { 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new panel for each case, so no hold carries over from the previous case.
        OutputPanel fresh (*processor);
        std::vector<int> lamps;

        for (const auto peak : c.peaks)
        {
            VoiceProcessor::MeterReadings readings;
            // Only the left peak is set and the right stays at its default.
            readings.outputPeak[0] = peak;
            fresh.refresh (readings, 0.04f);
            lamps.push_back (fresh.meters.lamp);
        }

        EXPECT_EQ (lamps, c.lamps);
    }
}

TEST_F (OutputPanelTest, StripStandsAtTheRightEdgeAndTakesNarrowPanelsWhole)
{
    struct Case
    {
        int width;
        juce::Rectangle<int> strip;
    };

    // At 480 the strip is the rightmost 150 px (x = 330). At 150 px or less it fills the whole
    // width, down to zero.
    for (const auto& c : { Case { 480, { 330, 0, 150, 560 } }, Case { 150, { 0, 0, 150, 560 } }, Case { 149, { 0, 0, 149, 560 } },
                           Case { 100, { 0, 0, 100, 560 } }, Case { 0, { 0, 0, 0, 560 } } })
    {
        panel.setSize (c.width, 560);
        EXPECT_EQ (panel.loudness.getBounds(), c.strip) << c.width;
    }
}

// Content from ModulePanel at margins 0: (10, 52, 480 - 154 - 20, 560 - 64).
TEST_F (OutputPanelTest, ContentLayout)
{
    // The content column is 480 - 154 - 20 = 306 wide, which is the level knob's width.
    EXPECT_EQ (panel.getSideArea(), 154);
    EXPECT_EQ (panel.level.getBounds(), juce::Rectangle<int> (10, 52, 306, 112));
    // The button is inset 2 px on each side and sits a 10 px gap below the knob (52 + 112 + 10 =
    // 174).
    EXPECT_EQ (panel.align.getBounds(), juce::Rectangle<int> (12, 174, 302, 32));
    // The meters start 12 px under the button (174 + 32 + 12 = 218) and end at 548, which leaves
    // the panel's 12 px bottom margin.
    EXPECT_EQ (panel.meters.getBounds(), juce::Rectangle<int> (10, 218, 306, 330));

    panel.setSize (480, 200); // content 136 high: the knob takes 112, the button what is left after the gap
    // 136 - 112 - 10 = 14, so nothing is left for the meters.
    EXPECT_EQ (panel.align.getBounds(), juce::Rectangle<int> (12, 174, 302, 14));
    EXPECT_EQ (panel.meters.getHeight(), 0);
}

TEST_F (OutputPanelTest, RefreshFeedsMetersAndStrip)
{
    setPlain (*processor, "loudnessOn", 1.0f);
    setPlain (*processor, "loudnessMode", 1.0f);
    processor->measureArmed = true;

    VoiceProcessor::MeterReadings readings;
    readings.inputPeak[0] = 0.5f;
    readings.outputPeak[1] = 0.25f;
    readings.measuredSeconds = 7.0f;
    panel.refresh (readings, 0.033f);

    // The bars hold dBFS: 20·log10(0.5) ≈ -6.02, and 0.25 gives ≈ -12.04.
    EXPECT_NEAR (panel.inMeter.bars[0], -6.02f, 0.01f);
    EXPECT_NEAR (panel.outMeter.bars[1], -12.04f, 0.01f);
    // With loudness on in mode 1 and measuring armed, the strip shows the measured seconds as
    // whole numbers.
    EXPECT_EQ (panel.loudness.getStatus(), "MEASURING 7 S");
}

TEST_F (OutputPanelTest, PhaseAlignIsALitSwitchOnItsParameter)
{
    EXPECT_EQ (panel.align.getProperties()["voiceStyle"].toString(), "listen");
    EXPECT_EQ ((juce::int64) panel.align.getProperties()["pelkArcColour"], (juce::int64) qvl::style::colours::output.getARGB());
    EXPECT_EQ (panel.meters.lampLabel, "PEAK");

    panel.align.triggerClick();
    // The parameter is checked only after queued messages have been delivered.
    deliverMessages();
    EXPECT_FLOAT_EQ (processor->parameterValue ("outputPhaseAlign"), 1.0f);
    EXPECT_TRUE (panel.align.getToggleState());

    setPlain (*processor, "outputPhaseAlign", 0.0f);
    // The toggle follows the parameter with no tick in between.
    EXPECT_FALSE (panel.align.getToggleState());

    // Each control's help name is read from its properties under the help kit's name key.
    for (const auto& [component, name] : { std::pair<juce::Component*, const char*> { &panel.align, "Phase Align" },
                                           { &panel.level, "Output Level" },
                                           { &panel.inMeter, "In" },
                                           { &panel.outMeter, "Out" },
                                           { &panel.meters, "Levels" } })
        EXPECT_EQ (component->getProperties()[pelk::help::nameProperty].toString(), name);
}
