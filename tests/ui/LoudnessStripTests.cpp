/*
 * Unit tests of the loudness strip, driven without a window. The fixture owns a processor with
 * loudness on and a 150 x 600 strip over it. Parameters change through setPlain, and the strip
 * only updates its buttons, status, readouts and display when refresh is called with readings and
 * elapsed seconds. Many tests write the processor's atomics directly, such as measureArmed,
 * resetIntegrated and integratedLufs, to put it in the state the audio thread would leave. The
 * tests cover APPLY's base calculation, status text and colour, cancelling an armed measurement,
 * the Audiobook check, the peak and gain readouts, display timing, layout, help properties and
 * pixels.
 */
#include "components/LoudnessStrip.h"
#include "kit/Help.h"
#include "kit/LookAndFeel.h"
#include "kit/Palettes.h"

#include "GuiHarness.h"
#include "SyntheticMouse.h"
#include "support/TestProcessor.h"

#include <limits>

namespace
{
namespace colours = qvl::style::colours;

// Choice indices of the loudnessTarget and loudnessMode parameters; Podcast aims at -16 LUFS and
// Audiobook at -19.
constexpr int podcast = 0, audiobook = 3;
constexpr int autoMode = 0, measureMode = 1;

// Records whether the processor told its host that non-parameter state changed.
struct HostDisplay : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    // Counts only the notifications that flag non-parameter state, which is how a saved base
    // reaches the host; APPLY must raise exactly one.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        nonParameterChanges += details.nonParameterStateChanged ? 1 : 0;
    }
    int nonParameterChanges = 0;
};

class StripTest : public ::testing::Test
{
protected:
    StripTest()
    {
        setPlain (*processor, "loudnessOn", 1.0f);
        strip.setSize (150, 600);
    }

    void setMode (int mode) { setPlain (*processor, "loudnessMode", (float) mode); }
    // Measure mode, with the layout the next tick gives it (MEASURE shows only then).
    void enterMeasureMode()
    {
        setMode (measureMode);
        tick();
    }

    void setTarget (int target) { setPlain (*processor, "loudnessTarget", (float) target); }

    // Default arguments are empty readings and a 0.033 s tick.
    void tick (const VoiceProcessor::MeterReadings& readings = {}, float seconds = 0.033f) { strip.refresh (readings, seconds); }

    void clickMeasure() { uitest::SyntheticMouse (strip.measureButton).click(); }

    std::unique_ptr<VoiceProcessor> processor = makeProcessor();
    // Declared after processor, so it is built after the processor and destroyed before it.
    LoudnessStrip strip { *processor };
};

// Builds readings that are default everywhere except the fields the lambda sets.
VoiceProcessor::MeterReadings readings (std::function<void (VoiceProcessor::MeterReadings&)> set)
{
    VoiceProcessor::MeterReadings r;
    set (r);
    return r;
}
} // namespace

// Each row starts armed in Measure mode against Podcast (-16 LUFS) with the processor's loudness
// state as given, and presses APPLY with the integrated loudness given.
TEST_F (StripTest, ApplyTurnsTheMeasurementIntoABase)
{
    // APPLY sets gain = target - measured + gain in force, where the gain in force is target -
    // base, and then base = target - new gain. When the previous APPLY is known, the shortfall is
    // divided by the loudness moved per dB of gain since then, and that factor stops at 0.5.
    struct Case
    {
        const char* what;
        bool baseActive;
        float base;
        bool hasApplied;
        float lastGain, lastLufs;
        float measured;
        float expectedBase;
    };

    // Second row: the gain in force is -16 - (-20) = 4 dB, and the loudness rose from -20 to -16.6
    // = 3.4 LU, so the factor is 0.85. The 0.6 LU shortfall needs 0.706 dB more, giving a base of
    // -20.706. Fourth row: 1.5 LU per 4 dB gives 0.375, raised to 0.5, so the 2.5 LU shortfall
    // needs 5 dB more and the base is -25.
    const Case cases[] {
        { "first APPLY: no gain in force", false, 0.0f, false, 0.0f, 0.0f, -20.0f, -20.0f },
        { "second APPLY: 0.85 LU per dB", true, -20.0f, true, 0.0f, -20.0f, -16.6f, -16.0f - (0.6f / 0.85f + 4.0f) },
        { "gain moved 0.2 dB since: factor 1", true, -20.2f, true, 4.0f, -16.6f, -16.3f, -20.5f },
        { "the factor stops at 0.5", true, -20.0f, true, 0.0f, -20.0f, -18.5f, -25.0f },
        { "no previous APPLY: factor 1", true, -20.0f, false, 0.0f, -20.0f, -16.6f, -20.6f },
    };

    // Measure mode with its layout, so the button is MEASURE; with measureArmed set, the same
    // button acts as APPLY.
    enterMeasureMode();
    HostDisplay host;
    processor->addListener (&host);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        processor->baseActive = c.baseActive;
        processor->loudnessBase = c.base;
        processor->hasApplied = c.hasApplied;
        processor->lastApplyGain = c.lastGain;
        processor->lastApplyLufs = c.lastLufs;
        processor->measureArmed = true;
        // With resetIntegrated clear, the processor's integratedLufs counts as the current
        // measurement.
        processor->resetIntegrated = false;
        processor->integratedLufs = c.measured;
        host.nonParameterChanges = 0;

        clickMeasure();

        EXPECT_NEAR (processor->loudnessBase.load(), c.expectedBase, 1.0e-4f);
        // The base is also written to the state tree, so it is saved with the plugin's state.
        EXPECT_NEAR ((double) processor->apvts.state.getProperty ("loudnessBase"), c.expectedBase, 1.0e-4);
        EXPECT_TRUE (processor->baseActive.load());
        EXPECT_FALSE (processor->measureArmed.load());
        // APPLY raises resetIntegrated again, so the next reading measures the corrected level.
        EXPECT_TRUE (processor->resetIntegrated.load()) << "the reading starts again to check the result";
        EXPECT_TRUE (processor->hasApplied.load());
        EXPECT_FLOAT_EQ (processor->lastApplyLufs, c.measured);
        EXPECT_EQ (host.nonParameterChanges, 1);
    }

    processor->removeListener (&host);
}

TEST_F (StripTest, ApplyWithoutAMeasurementChangesNothingAndSaysSoForTwoSeconds)
{
    enterMeasureMode();
    // The first click only arms the measurement.
    clickMeasure();
    EXPECT_TRUE (processor->measureArmed.load());
    processor->resetIntegrated = false;
    // -100 LUFS counts as no measurement.
    processor->integratedLufs = -100.0f;
    HostDisplay host;
    processor->addListener (&host);

    clickMeasure();

    EXPECT_TRUE (processor->measureArmed.load());
    EXPECT_FALSE (processor->baseActive.load());
    EXPECT_FALSE (processor->resetIntegrated.load());
    EXPECT_FALSE (processor->hasApplied.load());
    EXPECT_FALSE (processor->apvts.state.hasProperty ("loudnessBase"));
    EXPECT_EQ (host.nonParameterChanges, 0);
    processor->removeListener (&host);

    const auto measuring = readings ([] (auto& r) { r.measuredSeconds = 3.0f; });

    // Thirty-one ticks of 0.0625 s make 1.9375 s, still inside the two seconds the message lasts;
    // the thirty-second tick reaches 2.0 s and the normal status returns.
    for (int i = 0; i < 31; ++i)
        tick (measuring, 0.0625f);

    EXPECT_EQ (strip.getStatus(), "NO VOICE HEARD YET");
    EXPECT_EQ (strip.getStatusColour(), colours::meterAmber);

    tick (measuring, 0.0625f);
    EXPECT_EQ (strip.getStatus(), "MEASURING 3 S");
}

TEST_F (StripTest, StatusLine)
{
    const auto none = [] (VoiceProcessor::MeterReadings&) {};

    struct Case
    {
        int mode;
        bool armed, baseActive;
        std::function<void (VoiceProcessor::MeterReadings&)> set;
        const char* text;
        juce::Colour colour;
    };

    // The rows also fix the order of precedence. In Measure mode against -16, a result shows only
    // from 5 s of measurement: -16.5 is on target, while -17.3 and -14.9 read 1.3 low and 1.1
    // high. In Auto mode, a recording hold wins even without a level. Without a level, or with
    // NaN, the strip waits even at the ceiling. Peaks at the ceiling win over holding.
    const Case cases[] {
        { measureMode, true, false, [] (auto& r) { r.measuredSeconds = 12.4f; }, "MEASURING 12 S", LoudnessUI::colour },
        { measureMode, true, true, none, "MEASURING 0 S", LoudnessUI::colour },
        { measureMode, false, false, none, "NOT MEASURED YET", colours::muted },
        { measureMode, false, true, none, "PLAY TO CHECK", colours::muted },
        { measureMode, false, true, [] (auto& r) { r.integratedLufs = -17.3f, r.measuredSeconds = 4.9f; }, "PLAY TO CHECK", colours::muted },
        { measureMode, false, true, [] (auto& r) { r.integratedLufs = -16.5f, r.measuredSeconds = 5.0f; }, "ON TARGET", colours::meterGreen },
        { measureMode, false, true, [] (auto& r) { r.integratedLufs = -17.3f, r.measuredSeconds = 20.0f; }, "1.3 LOW - MEASURE AGAIN", colours::meterAmber },
        { measureMode, false, true, [] (auto& r) { r.integratedLufs = -14.9f, r.measuredSeconds = 20.0f; }, "1.1 HIGH - MEASURE AGAIN", colours::meterAmber },
        { autoMode, false, false, [] (auto& r) { r.recordingHold = true, r.ridingLufs = -100.0f; }, "HELD WHILE RECORDING", LoudnessUI::colour },
        { autoMode, false, false, [] (auto& r) { r.peaksAtCeiling = true; }, "WAITING FOR VOICE", colours::muted },
        { autoMode, false, false, [] (auto& r) { r.ridingLufs = std::numeric_limits<float>::quiet_NaN(); }, "WAITING FOR VOICE", colours::muted },
        { autoMode, false, false, [] (auto& r) { r.ridingLufs = -18.0f, r.peaksAtCeiling = true, r.holding = true; }, "PEAKS AT CEILING", colours::meterAmber },
        { autoMode, false, false, [] (auto& r) { r.ridingLufs = -18.0f, r.holding = true; }, "HOLDING (PAUSE)", colours::muted },
        { autoMode, false, false, [] (auto& r) { r.ridingLufs = -18.0f; }, "RIDING THE LEVEL", LoudnessUI::colour },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        setMode (c.mode);
        // The armed and base flags are written directly, the same way the audio thread and APPLY
        // leave them.
        processor->measureArmed = c.armed;
        processor->baseActive = c.baseActive;
        tick (readings (c.set));

        EXPECT_EQ (strip.getStatus(), c.text);
        EXPECT_EQ (strip.getStatusColour(), c.colour);
    }
}

TEST_F (StripTest, SwitchingTheStageOffCancelsAPendingMeasurement)
{
    enterMeasureMode();
    clickMeasure();
    // The button's text and toggle follow the armed flag only on a tick.
    tick();
    EXPECT_EQ (strip.measureButton.getButtonText(), "APPLY");
    EXPECT_TRUE (strip.measureButton.getToggleState());

    // Switching off clears the armed flag on the next tick, but leaves the button as it was.
    setPlain (*processor, "loudnessOn", 0.0f);
    tick();
    EXPECT_FALSE (processor->measureArmed.load());
    EXPECT_EQ (strip.measureButton.getButtonText(), "APPLY") << "the strip keeps its last picture under the veil";

    // Switched on again, the next tick redraws the disarmed button.
    setPlain (*processor, "loudnessOn", 1.0f);
    tick();
    EXPECT_EQ (strip.measureButton.getButtonText(), "MEASURE");
    EXPECT_FALSE (strip.measureButton.getToggleState());
}

TEST_F (StripTest, LeavingMeasureModeCancelsAPendingMeasurement)
{
    enterMeasureMode();
    clickMeasure();
    tick();
    // Leaving Measure mode disarms the measurement on the next tick and hides the button.
    setMode (autoMode);
    tick();

    EXPECT_FALSE (processor->measureArmed.load());
    EXPECT_FALSE (strip.measureButton.isVisible());
}

// Auto mode with the Audiobook target shows CHECK in place of the status line and the check's
// readings, the peak judged by the -3 dBTP rule whatever the ceiling.
TEST_F (StripTest, AutoAudiobookShowsTheCheck)
{
    setTarget (audiobook);
    // Ceiling choice 0 is -1 dBTP, so any judgement of the peak against -3 has to come from the
    // Audiobook target.
    setPlain (*processor, "loudnessCeiling", 0.0f);

    struct Case
    {
        float rms, peak, noise;
        juce::String rmsText, peakText, noiseText;
        juce::Colour rmsColour, peakColour, noiseColour;
    };

    // At -3.0 dBTP the peak is still green and -2.5 turns amber; -20 RMS and -65 noise are green,
    // while -25 and -55 are amber. Values of -100 or non-finite values show placeholders in the
    // faint colour.
    const Case cases[] {
        { -20.0f, -3.0f, -65.0f, "-20.0 dB", "-3.0 dBTP", "-65.0 dB", colours::meterGreen, colours::meterGreen, colours::meterGreen },
        { -25.0f, -2.5f, -55.0f, "-25.0 dB", "-2.5 dBTP", "-55.0 dB", colours::meterAmber, colours::meterAmber, colours::meterAmber },
        { -100.0f, -100.0f, -100.0f, "--", "-inf", "--", colours::faint, colours::faint, colours::faint },
        { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
          "--", "-inf", "--", colours::faint, colours::faint, colours::faint },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rmsText + " " + c.peakText);
        // A riding level of -19 keeps the strip out of its waiting state.
        tick (readings ([&c] (auto& r) { r.checkRmsDb = c.rms, r.truePeakDb = c.peak, r.checkNoiseDb = c.noise, r.ridingLufs = -19.0f; }));

        EXPECT_TRUE (strip.checkButton.isVisible());
        EXPECT_FALSE (strip.measureButton.isVisible());
        // CHECK takes the status line's place, so the status area is empty.
        EXPECT_TRUE (strip.getStatusArea().isEmpty());

        const auto rows = strip.readouts();
        ASSERT_EQ (rows.size(), 3);
        EXPECT_EQ (rows[0].label + rows[1].label + rows[2].label, "RMSPEAKNOISE");
        EXPECT_EQ (rows[0].value, c.rmsText);
        EXPECT_EQ (rows[1].value, c.peakText);
        EXPECT_EQ (rows[2].value, c.noiseText);
        EXPECT_EQ (rows[0].colour, c.rmsColour);
        EXPECT_EQ (rows[1].colour, c.peakColour);
        EXPECT_EQ (rows[2].colour, c.noiseColour);
    }

    // Clicking CHECK asks the processor to reset the check and starts it at once; the button text
    // follows only on the next tick.
    uitest::SyntheticMouse (strip.checkButton).click();
    EXPECT_TRUE (processor->resetCheck.load());
    EXPECT_TRUE (processor->checkRunning.load());
    tick();
    EXPECT_EQ (strip.checkButton.getButtonText(), "CHECKING");

    uitest::SyntheticMouse (strip.checkButton).click();
    EXPECT_FALSE (processor->checkRunning.load());
    tick();
    EXPECT_EQ (strip.checkButton.getButtonText(), "CHECK");
}

TEST_F (StripTest, MeasuringAnAudiobookStartsTheCheck)
{
    setTarget (audiobook);
    enterMeasureMode();
    // Arming a measurement on the Audiobook target also resets and starts the check, while the
    // button stays hidden in Measure mode.
    clickMeasure();
    tick();

    EXPECT_TRUE (processor->resetCheck.load());
    EXPECT_TRUE (processor->checkRunning.load());
    EXPECT_FALSE (strip.checkButton.isVisible());
    EXPECT_FALSE (strip.getStatusArea().isEmpty());
}

// Without the Audiobook target the peak turns red only above the ceiling.
TEST_F (StripTest, PeakAtTheCeilingIsNotRed)
{
    struct Case
    {
        float ceiling, peak;
        juce::String text;
        juce::Colour colour;
    };

    // A peak exactly at the ceiling keeps the plain text colour and 0.1 dB over it turns red. At
    // -100 the value shows as -inf.
    const Case cases[] {
        { -1.0f, -1.0f, "-1.0 dBTP", colours::text },
        { -1.0f, -0.9f, "-0.9 dBTP", colours::meterRed },
        { -1.0f, -1.5f, "-1.5 dBTP", colours::text },
        { -3.0f, -3.0f, "-3.0 dBTP", colours::text },
        { -3.0f, -2.0f, "-2.0 dBTP", colours::meterRed },
        { -1.0f, -100.0f, "-inf", colours::text },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        tick (readings ([&c] (auto& r) { r.ceilingDb = c.ceiling, r.truePeakDb = c.peak; }));
        const auto rows = strip.readouts();
        // Outside the Audiobook check there are two readouts, GAIN first and PEAK second.
        ASSERT_EQ (rows.size(), 2);
        EXPECT_EQ (rows[1].label, "PEAK");
        EXPECT_EQ (rows[1].value, c.text);
        EXPECT_EQ (rows[1].colour, c.colour);
    }
}

TEST_F (StripTest, GainReadout)
{
    struct Case
    {
        float gain;
        bool peaks;
        juce::String text;
        juce::Colour colour;
    };

    // One decimal place, with a plus sign when positive. Plus or minus 0.04 rounds to an unsigned
    // 0.0, NaN also shows 0.0, and the gain turns amber while the peaks are at the ceiling.
    const Case cases[] {
        { 4.26f, false, "+4.3 dB", colours::text },
        { 0.04f, false, "0.0 dB", colours::text },
        { -0.04f, false, "0.0 dB", colours::text },
        { -2.5f, true, "-2.5 dB", colours::meterAmber },
        { std::numeric_limits<float>::quiet_NaN(), false, "0.0 dB", colours::text },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        tick (readings ([&c] (auto& r) { r.autoGainDb = c.gain, r.peaksAtCeiling = c.peaks, r.ridingLufs = -18.0f; }));
        const auto rows = strip.readouts();
        ASSERT_EQ (rows.size(), 2);
        EXPECT_EQ (rows[0].label, "GAIN");
        EXPECT_EQ (rows[0].value, c.text);
        EXPECT_EQ (rows[0].colour, c.colour);
    }
}

// The ladder falls at most 20 LU a second; the number changes at most four times a second and
// shows the riding level in Auto mode, the integrated loudness in Measure mode.
TEST_F (StripTest, DisplayFollowsTheReadings)
{
    // The first tick takes the level of -10 straight away and the number of -18 from the riding
    // level.
    tick (readings ([] (auto& r) { r.shortTermLufs = -10.0f, r.ridingLufs = -18.0f, r.integratedLufs = -30.0f; }), 0.05f);
    EXPECT_FLOAT_EQ (strip.display.level, -10.0f);
    EXPECT_FLOAT_EQ (strip.display.number, -18.0f);
    EXPECT_TRUE (strip.display.autoMode);
    EXPECT_FLOAT_EQ (strip.display.target, -16.0f);

    // A 0.05 s tick at 20 LU a second lets the ladder fall only 1 LU, from -10 to -11.
    tick (readings ([] (auto& r) { r.shortTermLufs = -40.0f, r.ridingLufs = -17.0f; }), 0.05f);
    EXPECT_FLOAT_EQ (strip.display.level, -11.0f);
    EXPECT_FLOAT_EQ (strip.display.number, -18.0f) << "held for a quarter second";

    setMode (measureMode);
    setTarget (audiobook);

    // Five more ticks bring the time since the number last changed to 0.30 s, past the quarter
    // second, so the number takes the integrated -22. Meanwhile the NaN readings let the ladder
    // fall 5 x 1 LU, from -11 to -16.
    for (int i = 0; i < 5; ++i)
        tick (readings ([] (auto& r) { r.shortTermLufs = std::numeric_limits<float>::quiet_NaN(), r.integratedLufs = -22.0f; }), 0.05f);

    EXPECT_FLOAT_EQ (strip.display.number, -22.0f);
    EXPECT_FALSE (strip.display.autoMode);
    EXPECT_FLOAT_EQ (strip.display.target, -19.0f);
    EXPECT_NEAR (strip.display.level, -16.0f, 1.0e-4f) << "no reading: the ladder falls";
}

TEST_F (StripTest, LayoutInMeasureModeWithAndWithoutShadowMargin)
{
    // On a 150-wide strip the content sits at x 9 and is 132 wide, leaving 9 pixels at each side.
    enterMeasureMode();

    EXPECT_EQ (strip.led.getBounds(), juce::Rectangle<int> (112, 0, 36, 40));
    EXPECT_EQ (strip.modeButtons.getBounds(), juce::Rectangle<int> (9, 52, 132, 24));
    EXPECT_EQ (strip.targets.getBounds(), juce::Rectangle<int> (9, 82, 132, 125));
    EXPECT_EQ (strip.ceilingButtons.getBounds(), juce::Rectangle<int> (75, 212, 66, 22));
    EXPECT_EQ (strip.getReadoutArea(), juce::Rectangle<int> (11, 240, 128, 30));
    EXPECT_EQ (strip.measureButton.getBounds(), juce::Rectangle<int> (9, 275, 132, 26));
    EXPECT_EQ (strip.getStatusArea(), juce::Rectangle<int> (9, 301, 132, 20));
    EXPECT_EQ (strip.display.getBounds(), juce::Rectangle<int> (9, 444, 132, 144));

    // The shadow margin comes off the top, right and bottom, never the left. Parts move 6 down,
    // lose 6 of width, and the display rises 6 because its bottom moves up from 588 to 582.
    strip.setShadowMargin (6);
    EXPECT_EQ (strip.led.getBounds(), juce::Rectangle<int> (112, 6, 30, 40));
    EXPECT_EQ (strip.modeButtons.getBounds(), juce::Rectangle<int> (9, 58, 126, 24));
    EXPECT_EQ (strip.ceilingButtons.getBounds(), juce::Rectangle<int> (69, 218, 66, 22));
    EXPECT_EQ (strip.display.getBounds(), juce::Rectangle<int> (9, 438, 126, 144));
}

// The Auto status line takes what is left above the display, never more.
TEST_F (StripTest, AutoStatusFitsAboveTheDisplay)
{
    // The heights span the sizes where the display starts to press on the status line.
    for (const auto h : { 300, 420, 440, 460, 600 })
    {
        SCOPED_TRACE (h);
        strip.setSize (150, h);
        tick (readings ([] (auto& r) { r.ridingLufs = -18.0f; }));
        const auto area = strip.getStatusArea();

        EXPECT_LE (area.getBottom(), strip.display.getY());
        EXPECT_LE (area.getHeight(), 46);
    }

    strip.setSize (150, 600);
    // At 600 high, the Auto status runs from y 275 to 321, the same span the MEASURE button and
    // its status take in Measure mode.
    EXPECT_EQ (strip.getStatusArea(), juce::Rectangle<int> (9, 275, 132, 46));
}

TEST_F (StripTest, EveryControlCarriesItsHelp)
{
    const std::pair<juce::Component*, const char*> expected[] {
        { &strip.led, "Loudness On / Off" },
        { &strip, "Loudness" },
        { strip.modeButtons.buttons[0], "Auto" },
        { strip.modeButtons.buttons[1], "Measure" },
        { &strip.targets, "Targets" },
        { &strip.targets.customLabel, "Custom Target" },
        { strip.ceilingButtons.buttons[0], "Ceiling -1 dBTP" },
        { strip.ceilingButtons.buttons[1], "Ceiling -3 dBTP" },
        { &strip.checkButton, "Check" },
        { &strip.measureButton, "Measure / Apply" },
        { &strip.display, "Loudness" },
    };

    for (const auto& [component, name] : expected)
    {
        // Every control must carry a help name and a non-empty help description in its properties.
        EXPECT_EQ (component->getProperties()[pelk::help::nameProperty].toString(), name);
        EXPECT_TRUE (component->getProperties()[pelk::help::descriptionProperty].toString().isNotEmpty()) << name;
    }

    EXPECT_EQ (strip.measureButton.getProperties()["voiceStyle"].toString(), "listen");
    EXPECT_EQ ((juce::int64) strip.checkButton.getProperties()["pelkArcColour"], (juce::int64) LoudnessUI::colour.getARGB());
    EXPECT_EQ (strip.led.getTitle(), "Loudness on");
}

// Off, the body under the header is veiled in the window colour; the header is not.
TEST_F (StripTest, VeilWhenOff)
{
    setPlain (*processor, "loudnessOn", 0.0f);
    // Renders off first and then on, so the two pictures differ only in the loudnessOn state.
    const auto off = uitest::render (strip, 150, 600);
    setPlain (*processor, "loudnessOn", 1.0f);
    const auto on = uitest::render (strip, 150, 600);

    // A point of the bare card below the header and one in the header.
    const auto veiled = on.getPixelAt (4, 46).overlaidWith (colours::window.withAlpha ((juce::uint8) 0x73));
    EXPECT_TRUE (uitest::hasColourAt (off, 4, 46, veiled, 2));
    EXPECT_TRUE (uitest::hasColourAt (off, 4, 20, on.getPixelAt (4, 20), 1));
}

TEST_F (StripTest, SoloedEdgeIsTheAccent)
{
    strip.setSoloed (true);
    const auto image = uitest::render (strip, 150, 600);
    // Halfway down, at y 300 of 600, the edge colour is the even mix of the two card colours, with
    // the accent at alpha 0x80 laid over it; the tolerance is 12.
    const auto edge = juce::Colour (0xFF25262B).interpolatedWith (juce::Colour (0xFF1F2024), 300.0f / 600.0f);
    EXPECT_TRUE (uitest::hasColourAt (image, 0, 300, edge.overlaidWith (LoudnessUI::colour.withAlpha ((juce::uint8) 0x80)), 12));
}

// What the processor publishes before its audio thread takes a restart is the old measurement.
TEST_F (StripTest, ARestartNotYetTakenShowsNoMeasurement)
{
    enterMeasureMode();
    const auto stale = readings ([] (auto& r) { r.integratedLufs = -25.0f, r.measuredSeconds = 30.0f; });

    // The click arms the measurement and raises resetIntegrated; until that flag clears, the stale
    // 30 s reading counts as no measurement.
    clickMeasure();
    tick (stale);
    EXPECT_EQ (strip.getStatus(), "MEASURING 0 S");

    processor->resetIntegrated = false; // taken by the audio thread
    tick (stale);
    EXPECT_EQ (strip.getStatus(), "MEASURING 30 S");

    // APPLY reads the processor's own integratedLufs, not the readings passed to tick.
    processor->integratedLufs = -25.0f;
    clickMeasure(); // APPLY
    // APPLY raises resetIntegrated again, so after 0.33 s of stale readings the number shows -100,
    // meaning no measurement, and the status asks for playback.
    for (int i = 0; i < 10; ++i)
        tick (stale);
    EXPECT_EQ (strip.getStatus(), "PLAY TO CHECK");
    EXPECT_FLOAT_EQ (strip.display.number, -100.0f);
}
