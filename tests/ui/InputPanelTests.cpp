/*
 * Tests the input stage's panel: how it lays out its five areas, how its controls follow the
 * processor's parameters, and how it turns meter readings into lamp, meter and glow states. Each
 * test sets parameters, builds a panel on the processor's parameter state, then calls refresh with
 * hand-made readings and an elapsed time in seconds, or plays real audio through a processor. The
 * fixture owns both objects. The panel must be built after its parameters are set, and it must be
 * destroyed before the processor it is attached to.
 */
#include "panels/InputPanel.h"

#include "kit/Help.h"

#include "PanelTestSupport.h"

#include <cmath>
#include <limits>

using paneltest::Bounds;
using paneltest::inContent;

namespace
{
// Owns a processor and the panel under test. The panel is declared after the processor, so it is
// destroyed first and never outlives the parameter state it is attached to.
class InputPanelTest : public ::testing::Test
{
protected:
    // Writes a parameter's plain (unnormalised) value through the shared helper, so test tables
    // can use real units such as dB or percent.
    void set (const char* id, float plain) { setPlain (*processor, id, plain); }

    // Parameters are set before the panel is built, so no knob starts with a change flash.
    InputPanel& build()
    {
        // Each call replaces the previous panel, so lamp holds and glows start from nothing; the
        // loops below rely on this to keep cases independent.
        panel = std::make_unique<InputPanel> (processor->apvts);
        paneltest::sizeForContent (*panel, 164, 448);
        return *panel;
    }

    // Resizes the existing panel and reports each control's bounds in content coordinates under a
    // fixed name, so a whole layout compares with one EXPECT_EQ.
    Bounds layoutAt (int width, int height)
    {
        paneltest::sizeForContent (*panel, width, height);
        return { { "trim", inContent (panel->trimKnob) },       { "colour", inContent (panel->colourButtons) },
                 { "drive", inContent (panel->driveKnob) },     { "clarify", inContent (panel->clarifyKnob) },
                 { "levels", inContent (panel->levelsBox) } };
    }

    std::unique_ptr<VoiceProcessor> processor = makeProcessor();
    std::unique_ptr<InputPanel> panel;
};

// Only the after-input peaks are filled; every other reading keeps its default. The right channel
// defaults to silence, so a one-argument call tests the left channel alone.
VoiceProcessor::MeterReadings afterInput (float left, float right = 0.0f)
{
    VoiceProcessor::MeterReadings readings;
    readings.afterInputPeak[0] = left;
    readings.afterInputPeak[1] = right;
    return readings;
}

// Used to check that readings which are not finite are treated as silence rather than reaching the
// lamp, meters or glows.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();
} // namespace

TEST_F (InputPanelTest, LayoutAtItsContentSizeAndInAreasTooSmall)
{
    build();

    // At 164 x 448 the numbers add up as follows: trim 92 + clarify 72 = 164 wide; row one is 112
    // high, a 10 gap puts row two at 122, its 82 ends at 204, a 12 gap puts levels at 216, and its
    // 232 ends at 448. At 70 wide DRIVE keeps its 64 at x 6, which leaves 6, too little for the
    // gap before the colour buttons.
    const struct
    {
        int width, height;
        Bounds expected;
    } cases[] {
        // The plug-in's and the main editor's content area.
        { 164, 448, { { "trim", { 0, 0, 92, 112 } }, { "clarify", { 92, 0, 72, 112 } }, { "colour", { 0, 122, 92, 82 } },
                      { "drive", { 100, 122, 64, 82 } }, { "levels", { 0, 216, 164, 232 } } } },
        // Lower than the first row: it takes everything, the rows under it get no height.
        { 164, 100, { { "trim", { 0, 0, 92, 100 } }, { "clarify", { 92, 0, 72, 100 } }, { "colour", { 0, 100, 92, 0 } },
                      { "drive", { 100, 100, 64, 0 } }, { "levels", { 0, 100, 164, 0 } } } },
        // Between the rows: the second row gets what is left after the gap.
        { 164, 150, { { "trim", { 0, 0, 92, 112 } }, { "clarify", { 92, 0, 72, 112 } }, { "colour", { 0, 122, 92, 28 } },
                      { "drive", { 100, 122, 64, 28 } }, { "levels", { 0, 150, 164, 0 } } } },
        // Narrower than CLARIFY: it takes the whole first row, TRIM none; DRIVE likewise in the second.
        { 60, 448, { { "trim", { 0, 0, 0, 112 } }, { "clarify", { 0, 0, 60, 112 } }, { "colour", { 0, 122, 0, 82 } },
                     { "drive", { 0, 122, 60, 82 } }, { "levels", { 0, 216, 60, 232 } } } },
        // Room for DRIVE but not for its gap: the colour buttons get no width.
        { 70, 448, { { "trim", { 0, 0, 0, 112 } }, { "clarify", { 0, 0, 70, 112 } }, { "colour", { 0, 122, 0, 82 } },
                     { "drive", { 6, 122, 64, 82 } }, { "levels", { 0, 216, 70, 232 } } } },
    };

    for (const auto& c : cases)
    {
        const auto actual = layoutAt (c.width, c.height);
        // On a mismatch this prints the full actual layout, so the whole expected table can be
        // corrected in one pass.
        EXPECT_EQ (actual, c.expected) << c.width << " x " << c.height << ":\n" << paneltest::describe (actual);
    }
}

TEST_F (InputPanelTest, ColourButtonsAreStackedThirdsAndTheMetersSitInTheBox)
{
    build();

    const auto& buttons = panel->colourButtons.buttons;
    ASSERT_EQ (buttons.size(), 3);
    EXPECT_EQ (buttons[0]->getButtonText(), "CLEAN");
    EXPECT_EQ (buttons[1]->getButtonText(), "TUBE");
    EXPECT_EQ (buttons[2]->getButtonText(), "SOLID");
    // The column is 82 high and 82 / 3 is not whole, so the first two buttons get 27 each and the
    // last gets the remaining 28.
    EXPECT_EQ (buttons[0]->getBounds(), juce::Rectangle<int> (0, 0, 92, 27));
    EXPECT_EQ (buttons[1]->getBounds(), juce::Rectangle<int> (0, 27, 92, 27));
    EXPECT_EQ (buttons[2]->getBounds(), juce::Rectangle<int> (0, 54, 92, 28));

    // The meters belong to the box, left to right, with the PEAK lamp's caption and OUT's red top.
    EXPECT_EQ (panel->inMeter.getParentComponent(), &panel->levelsBox);
    EXPECT_LT (panel->inMeter.getX(), panel->clarifyMeter.getX());
    EXPECT_LT (panel->clarifyMeter.getX(), panel->outMeter.getX());
    EXPECT_EQ (panel->levelsBox.lampLabel, "PEAK");
    // OUT's top mark is -1.2, the same figure the lamp cases give for red, while IN's top stays at
    // 0.
    EXPECT_EQ (panel->outMeter.top, -1.2f);
    EXPECT_EQ (panel->inMeter.top, 0.0f);
    EXPECT_EQ (panel->getName(), "Input");
}

TEST_F (InputPanelTest, ControlsAreBoundToTheirParameters)
{
    build();

    // The parameters are set after the panel is built, so this checks that the attachments follow
    // later changes and not just the initial values.
    set ("inputTrim", -6.0f);
    set ("inputDrive", 70.0f);
    set ("inputClarify", 40.0f);
    set ("inputColour", 2.0f);

    EXPECT_EQ (panel->trimKnob.slider.getValue(), -6.0);
    EXPECT_EQ (panel->driveKnob.slider.getValue(), 70.0);
    EXPECT_EQ (panel->clarifyKnob.slider.getValue(), 40.0);
    EXPECT_TRUE (panel->colourButtons.buttons[2]->getToggleState());
    // The bipolar property tells the look-and-feel to draw the knob from its centre; only trim is
    // a plus-or-minus control.
    EXPECT_TRUE ((bool) panel->trimKnob.slider.getProperties()["pelkBipolar"]);
    EXPECT_FALSE ((bool) panel->driveKnob.slider.getProperties()["pelkBipolar"]);

    panel->colourButtons.buttons[1]->triggerClick();
    // The click reaches the parameter only once the queued messages are delivered; button index 1
    // is TUBE.
    deliverMessages();
    EXPECT_EQ (processor->apvts.getRawParameterValue ("inputColour")->load(), 1.0f);

    EXPECT_EQ (panel->colourButtons.buttons[2]->getProperties()[pelk::help::nameProperty].toString(), "Solid State");
    EXPECT_EQ (panel->levelsBox.getProperties()[pelk::help::nameProperty].toString(), "Levels");
}

// Ticks of 0.125 s count the 0.3 s holds down exactly: 0.175, 0.05, then out.
TEST_F (InputPanelTest, PeakLampAtItsExactThresholdsAndThroughItsHolds)
{
    // nextafter toward zero gives the largest float below each threshold, which shows that a peak
    // equal to a threshold lights the lamp and one just under it does not.
    const float belowAmber = std::nextafter (InputPanel::amberPeak, 0.0f);
    const float belowRed = std::nextafter (InputPanel::redPeak, 0.0f);

    const struct
    {
        const char* name;
        std::vector<float> peaks; // one per tick, left channel
        std::vector<int> lamps;   // the lamp after each tick
    } cases[] {
        { "just under -5 dBFS stays off", { belowAmber }, { 0 } },
        { "exactly -5 dBFS is amber", { InputPanel::amberPeak }, { 1 } },
        { "just under -1.2 dBFS is amber", { belowRed }, { 1 } },
        { "exactly -1.2 dBFS is red", { InputPanel::redPeak }, { 2 } },
        { "amber holds 0.3 s", { 0.6f, 0, 0, 0 }, { 1, 1, 1, 0 } },
        { "red goes straight to off after its hold", { 1.0f, 0, 0, 0, 0 }, { 2, 2, 2, 0, 0 } },
        { "amber follows red only after a later amber peak", { 1.0f, 0.6f, 0, 0, 0 }, { 2, 2, 2, 1, 0 } },
        { "a new red peak restarts the red hold", { 1.0f, 0, 1.0f, 0, 0, 0 }, { 2, 2, 2, 2, 2, 0 } },
        { "readings that are not numbers are silence", { notANumber, infinity, -infinity }, { 0, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh panel per case, so no hold from an earlier case carries over.
        auto& input = build();
        std::vector<int> lamps;

        for (const auto peak : c.peaks)
        {
            input.refresh (afterInput (peak), 0.125f);
            lamps.push_back (input.levelsBox.lamp);
        }

        EXPECT_EQ (lamps, c.lamps);
    }
}

TEST_F (InputPanelTest, EitherChannelLightsTheLampAndTheInputPeakDoesNot)
{
    auto& input = build();

    // A peak of 0.9 on the right channel alone lights red, so the lamp takes the louder of the two
    // channels.
    input.refresh (afterInput (0.0f, 0.9f), 0.1f);
    EXPECT_EQ (input.levelsBox.lamp, 2);

    auto arriving = afterInput (0.0f);
    // The arriving peak of 1.0 is 0 dBFS. The IN meter shows it, but the lamp ignores it and
    // follows only the after-input peak, which here is silence.
    arriving.inputPeak[0] = arriving.inputPeak[1] = 1.0f;
    auto& fresh = build();
    fresh.refresh (arriving, 0.1f);
    EXPECT_EQ (fresh.levelsBox.lamp, 0);
    EXPECT_NEAR (fresh.inMeter.bars[0], 0.0f, 1e-4f);
}

TEST_F (InputPanelTest, DriveIsEnabledOnlyWithAColour)
{
    auto& input = build();
    // The drive knob's enabled state is updated only inside refresh, so each check first runs one
    // tick.
    const auto afterTick = [&input] {
        input.refresh (afterInput (0.0f), 0.033f);
        return input.driveKnob.slider.isEnabled();
    };

    EXPECT_FALSE (afterTick()) << "CLEAN, the default";
    set ("inputColour", 1.0f);
    EXPECT_TRUE (afterTick()) << "TUBE";
    set ("inputColour", 2.0f);
    EXPECT_TRUE (afterTick()) << "SOLID";
    set ("inputColour", 0.0f);
    EXPECT_TRUE (input.driveKnob.slider.isEnabled()) << "only the tick changes it";
    EXPECT_FALSE (afterTick()) << "CLEAN again";
}

TEST_F (InputPanelTest, GlowTable)
{
    // Converts dBFS to a linear peak, so the table can state its levels in dB.
    const auto dBFS = [] (double dB) { return gainFromDb (dB); };

    const struct
    {
        const char* name;
        float colour, drive, peak, cut;
        float driveLevel, clarifyLevel;
    } cases[] {
        { "CLEAN never glows DRIVE", 0, 100, 1.0f, 0, 0, 0 },
        { "TUBE at 0 dBFS, drive 100: full", 1, 100, 1.0f, 0, 1.0f, 0 },
        { "SOLID at -6 dBFS, drive 0: 40 %", 2, 0, dBFS (-6), 0, 0.4f, 0 },
        { "TUBE at -18 dBFS, drive 50: half of 70 %", 1, 50, dBFS (-18), 0, 0.35f, 0 },
        { "TUBE at -30 dBFS: not yet", 1, 100, dBFS (-30), 0, 0, 0 },
        { "TUBE with nothing playing", 1, 100, 0.0f, 0, 0, 0 },
        { "TUBE with a peak that is not a number", 1, 100, notANumber, 0, 0, 0 },
        { "a 2 dB cut: half", 0, 30, 0.0f, 2.0f, 0, 0.5f },
        { "a 4 dB cut: full", 0, 30, 0.0f, 4.0f, 0, 1.0f },
        { "a 9 dB cut: full", 0, 30, 0.0f, 9.0f, 0, 1.0f },
        { "a negative cut: none", 0, 30, 0.0f, -3.0f, 0, 0 },
        { "a cut that is not a number: none", 0, 30, 0.0f, notANumber, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Parameters are set before build so the knobs start without a change flash that would
        // spoil the glow reading.
        set ("inputColour", c.colour);
        set ("inputDrive", c.drive);
        auto& input = build();

        // Both channels carry the same peak, so the result does not depend on which channel wins.
        auto readings = afterInput (c.peak, c.peak);
        readings.clarifyCut = c.cut;
        input.refresh (readings, 0.1f);

        // activityFromGlow maps the glow stored on a knob back to the activity level; a tolerance
        // of 0.005 absorbs rounding in that mapping.
        EXPECT_NEAR (paneltest::activityFromGlow (input.driveKnob), c.driveLevel, 0.005f);
        EXPECT_NEAR (paneltest::activityFromGlow (input.clarifyKnob), c.clarifyLevel, 0.005f);
        EXPECT_EQ (paneltest::glowOf (input.trimKnob), 0.0f);
        // Non-finite peaks or cuts must still leave the meter bars finite, so nothing downstream
        // draws a NaN.
        EXPECT_TRUE (std::isfinite (input.clarifyMeter.bars[0]));
        EXPECT_TRUE (std::isfinite (input.outMeter.bars[0]));
    }
}

// The Input plug-in's own processor: its parameter state holds only the input stage's parameters.
TEST_F (InputPanelTest, FollowsALoudAndAQuietVoiceThroughTheProcessor)
{
    // One second of audio at the shared test sample rate.
    const auto length = samplesIn (1.0, paneltest::sampleRate);

    struct Seen
    {
        float in, clarify, out;
        int lamp;
        float clarifyGlow;
    };

    // A fresh processor each time, so nothing Clarify heard before carries over.
    const auto listen = [&] (const Signal& voice, float clarify) {
        panel.reset(); // before the processor whose parameters it is attached to
        // The ticked processor is built for the Input plug-in alone and is the one play drives.
        processor = paneltest::makeTickedProcessor (Builds::input);
        set ("inputClarify", clarify);
        auto& input = build();
        // play runs the whole signal through the processor and refreshes the panel with its
        // readings, so the state checked below is what is left at the end.
        paneltest::play (*processor, input, voice);
        // The bars read in dBFS: a peak of 0.7 is about -3.1 dBFS, and that is what the loud case
        // expects on IN.
        return Seen { input.inMeter.bars[0], input.clarifyMeter.bars[0], input.outMeter.bars[0], input.levelsBox.lamp,
                      paneltest::glowOf (input.clarifyKnob) };
    };

    // A 110 Hz harmonic tone under a voice-like envelope, with a chosen linear peak.
    const auto boxy = [length] (float peak) { return harmonicTone (110.0, voiceEnvelope (20.0), peak, length, paneltest::sampleRate); };

    // Clarify cuts a loud boxy voice, and so the level that leaves the stage is lower than the one arriving.
    const auto loud = listen (boxy (0.7f), 100.0f);
    EXPECT_NEAR (loud.in, -3.1f, 1.0f);
    EXPECT_GT (loud.clarify, 1.0f);
    EXPECT_GT (loud.clarifyGlow, 0.0f);
    EXPECT_LT (loud.out, loud.in - 1.0f);
    EXPECT_GT (loud.out, -20.0f);

    const auto quiet = listen (boxy (3.0e-4f), 100.0f);
    EXPECT_NEAR (quiet.in, -70.5f, 1.0f);
    EXPECT_NEAR (quiet.out, quiet.in, 0.5f) << "too quiet to open Clarify's gate";
    EXPECT_EQ (quiet.clarify, 0.0f);
    EXPECT_EQ (quiet.clarifyGlow, 0.0f);
    EXPECT_EQ (quiet.lamp, 0);

    // CLEAN passes a sine untouched: at -3 dBFS the lamp is amber, at -0.5 dBFS red.
    const auto tone = [length] (double dBFS) { return sine (440.0, gainFromDb (dBFS), length, paneltest::sampleRate); };
    // -3 dBFS lies between the -5 and -1.2 thresholds, so the lamp is amber; -0.5 is above -1.2,
    // so it is red; -6 is below -5, so it is off.
    EXPECT_EQ (listen (tone (-3.0), 0.0f).lamp, 1);
    EXPECT_EQ (listen (tone (-0.5), 0.0f).lamp, 2);
    EXPECT_EQ (listen (tone (-6.0), 0.0f).lamp, 0);

    // The picture: TUBE pushed by a loud boxy voice trimmed up, Clarify at work, PEAK amber.
    listen (boxy (0.95f), 100.0f);
    set ("inputColour", 1.0f);
    set ("inputDrive", 20.0f);
    set ("inputTrim", 9.0f);
    auto& input = build();
    // Checks that every knob is attached to a parameter before the picture is written.
    EXPECT_TRUE (paneltest::everyKnobIsBound (input));
    paneltest::play (*processor, input, boxy (0.95f));
    EXPECT_EQ (input.levelsBox.lamp, 1);
    paneltest::writePicture (input, "InputPanel");
}
