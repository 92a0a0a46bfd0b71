/*
 * Tests LimiterPanel against a VoiceProcessor's parameter state. It covers the layout at the
 * content size and in areas too small, the knee buttons and their status lights, which light
 * refresh picks from the over reading and the knee, and how the limiter's gain reduction drives
 * the knob glows and the reduction meter. refresh takes a MeterReadings snapshot and a time step,
 * so most tests feed it readings made by hand. The last test plays sine tones through a processor
 * built for the limiter alone and reads what the panel shows.
 */
#include "panels/LimiterPanel.h"

#include "kit/Help.h"
#include "kit/Palettes.h"

#include "PanelTestSupport.h"

#include <limits>

using paneltest::Bounds;
using paneltest::inContent;

namespace
{
class LimiterPanelTest : public ::testing::Test
{
protected:
    // Sets a parameter by its plain value, not by a 0-to-1 one.
    void set (const char* id, float plain) { setPlain (*processor, id, plain); }

    // Replaces any earlier panel with one bound to the current processor's apvts and sizes it for
    // the 148×448 content area. Call it again after replacing the processor.
    LimiterPanel& build()
    {
        panel = std::make_unique<LimiterPanel> (processor->apvts);
        paneltest::sizeForContent (*panel, 148, 448);
        return *panel;
    }

    // Resizes the built panel and returns each child's bounds in content coordinates, keyed by
    // name, so one comparison covers all six. build() must have run first.
    Bounds layoutAt (int width, int height)
    {
        paneltest::sizeForContent (*panel, width, height);
        return { { "threshold", inContent (panel->thresholdKnob) }, { "ratio", inContent (panel->ratioKnob) },
                 { "release", inContent (panel->releaseKnob) },     { "knee", inContent (panel->kneeButtons) },
                 { "lights", inContent (panel->lights) },           { "box", inContent (panel->reductionBox) } };
    }

    // Declared before panel, so the panel, which refers to the processor's apvts, is destroyed
    // first.
    std::unique_ptr<VoiceProcessor> processor = makeProcessor();
    std::unique_ptr<LimiterPanel> panel;
};

VoiceProcessor::MeterReadings limiterReadings (float over, float reduction = 0.0f)
{
    VoiceProcessor::MeterReadings readings;
    readings.limiterOver = over;
    // Slot 4 is the reduction the limiter panel reads; the other-stage test fills slots 0 to 3 and
    // gets no glow.
    readings.gainReduction[4] = reduction;
    return readings;
}

constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
} // namespace

TEST_F (LimiterPanelTest, LayoutAtItsContentSizeAndInAreasTooSmall)
{
    build();

    // At 148×448, threshold fills y 0 to 94, and ratio and release split the row from 108 into
    // halves of 74. The knee row, inset 6, starts at 210, and the box fills the last 144 px, from
    // 304. The knee row ends at 238, so the 32-px lights start at 238 + (66 − 32) / 2 = 255. At
    // height 300 the box starts at 300 − 144 = 156, the knob row shrinks to 48, the knee row gets
    // no height at 156, and the lights start at 156 − 16 = 140.
    const struct
    {
        int width, height;
        Bounds expected;
    } cases[] {
        // The plug-in's and the main editor's content area: the lights centred in the 66 px between
        // the knee row and the box.
        { 148, 448, { { "box", { 0, 304, 148, 144 } }, { "threshold", { 0, 0, 148, 94 } }, { "ratio", { 0, 108, 74, 88 } },
                      { "release", { 74, 108, 74, 88 } }, { "knee", { 6, 210, 136, 28 } }, { "lights", { 4, 255, 140, 32 } } } },
        // An odd width leaves the last pixel column of the knob row empty.
        { 147, 448, { { "box", { 0, 304, 147, 144 } }, { "threshold", { 0, 0, 147, 94 } }, { "ratio", { 0, 108, 73, 88 } },
                      { "release", { 73, 108, 73, 88 } }, { "knee", { 6, 210, 135, 28 } }, { "lights", { 4, 255, 139, 32 } } } },
        // No room left for the lights: they overlap upwards by half their height.
        { 148, 300, { { "box", { 0, 156, 148, 144 } }, { "threshold", { 0, 0, 148, 94 } }, { "ratio", { 0, 108, 74, 48 } },
                      { "release", { 74, 108, 74, 48 } }, { "knee", { 6, 156, 136, 0 } }, { "lights", { 4, 140, 140, 32 } } } },
        // Lower than the box: it takes everything.
        { 148, 100, { { "box", { 0, 0, 148, 100 } }, { "threshold", { 0, 0, 148, 0 } }, { "ratio", { 0, 0, 74, 0 } },
                      { "release", { 74, 0, 74, 0 } }, { "knee", { 6, 0, 136, 0 } }, { "lights", { 4, -16, 140, 32 } } } },
        // Narrower than the insets: the knee buttons and the lights get no width.
        { 10, 448, { { "box", { 0, 304, 10, 144 } }, { "threshold", { 0, 0, 10, 94 } }, { "ratio", { 0, 108, 5, 88 } },
                     { "release", { 5, 108, 5, 88 } }, { "knee", { 6, 210, 0, 28 } }, { "lights", { 4, 255, 2, 32 } } } },
        { 6, 448, { { "box", { 0, 304, 6, 144 } }, { "threshold", { 0, 0, 6, 94 } }, { "ratio", { 0, 108, 3, 88 } },
                    { "release", { 3, 108, 3, 88 } }, { "knee", { 6, 210, 0, 28 } }, { "lights", { 4, 255, 0, 32 } } } },
    };

    for (const auto& c : cases)
    {
        const auto actual = layoutAt (c.width, c.height);
        EXPECT_EQ (actual, c.expected) << c.width << " x " << c.height << ":\n" << paneltest::describe (actual);
    }
}

TEST_F (LimiterPanelTest, KneeButtonsShowSoftFirstAndSetTheirOwnValue)
{
    build();

    // buttons[0] is Soft and buttons[1] is Hard.
    auto& soft = *panel->kneeButtons.buttons[0];
    auto& hard = *panel->kneeButtons.buttons[1];
    EXPECT_EQ (soft.getButtonText(), "SOFT");
    EXPECT_EQ (hard.getButtonText(), "HARD");
    EXPECT_TRUE (soft.getToggleState()) << "the parameter's default is Soft";
    EXPECT_EQ (soft.getProperties()[pelk::help::nameProperty].toString(), "Soft Knee");
    EXPECT_EQ (hard.getProperties()[pelk::help::nameProperty].toString(), "Hard Knee");

    hard.triggerClick();
    // Pending messages are delivered before the checks read the parameter and the toggle states.
    deliverMessages();
    EXPECT_EQ (processor->apvts.getRawParameterValue ("limiterKnee")->load(), 0.0f) << "Hard is the parameter's 0";
    EXPECT_TRUE (hard.getToggleState());
    EXPECT_FALSE (soft.getToggleState());

    const auto& lights = panel->lights.lights;
    ASSERT_EQ (lights.size(), 3u);
    EXPECT_EQ (lights[0].label, "BELOW");
    EXPECT_EQ (lights[0].colour, qvl::style::colours::meterGreen);
    EXPECT_EQ (lights[1].label, "SOFT");
    EXPECT_EQ (lights[1].colour, juce::Colour (0xfffacc15));
    EXPECT_EQ (lights[2].label, "ABOVE");
    EXPECT_EQ (lights[2].colour, qvl::style::colours::limiter);
    EXPECT_EQ (panel->lights.selected, -1) << "none lit before the first tick";
}

TEST_F (LimiterPanelTest, StatusLightsForSoftAndHardKnees)
{
    using L = LimiterPanel::Light;

    // With the soft knee, SOFT begins somewhere between an over of −7.6 and −7.551544 and runs up
    // to 0. With the hard knee, only exactly 0 lights SOFT, and −0.5 is already BELOW. Anything
    // above 0 is ABOVE, and NaN counts as BELOW for both knees.
    const struct
    {
        float knee, over;
        int light;
    } cases[] {
        { 1, -7.551544f, L::soft },  { 1, -7.6f, L::below }, { 1, 0.0f, L::soft },   { 1, 0.01f, L::above },
        { 1, -100.0f, L::below },    { 0, -0.5f, L::below }, { 0, 0.0f, L::soft },   { 0, 0.01f, L::above },
        { 0, -7.551544f, L::below }, { 0, 30.0f, L::above }, { 1, notANumber, L::below },   { 0, notANumber, L::below },
    };

    // One panel serves every case; each case sets the knee and then refreshes once.
    build();

    for (const auto& c : cases)
    {
        set ("limiterKnee", c.knee);
        panel->refresh (limiterReadings (c.over), 0.033f);
        EXPECT_EQ (panel->lights.selected, c.light) << (c.knee > 0.5f ? "soft" : "hard") << " knee, over " << c.over;
    }
}

TEST_F (LimiterPanelTest, NoLightWhileTheStageIsOff)
{
    build();
    panel->refresh (limiterReadings (3.0f), 0.033f);
    EXPECT_EQ (panel->lights.selected, LimiterPanel::above);

    // With the stage off, no light shows whatever the reading.
    set ("limiterOn", 0.0f);

    for (const float over : { 3.0f, 0.0f, -100.0f })
    {
        panel->refresh (limiterReadings (over), 0.033f);
        EXPECT_EQ (panel->lights.selected, LimiterPanel::none) << over;
    }

    // Switched on with nothing playing: BELOW on the next tick.
    set ("limiterOn", 1.0f);
    // Default-constructed readings select BELOW.
    panel->refresh (VoiceProcessor::MeterReadings {}, 0.033f);
    EXPECT_EQ (panel->lights.selected, LimiterPanel::below);
}

TEST_F (LimiterPanelTest, GlowFromTheLimitersReduction)
{
    // The expected level is the reduction divided by 3, clamped to 0..1: 1.5 gives 0.5, and both 3
    // and 10 give 1. Negative and NaN reductions give 0.
    const struct
    {
        float reduction, level;
    } cases[] { { 0.0f, 0.0f }, { 1.5f, 0.5f }, { 3.0f, 1.0f }, { 10.0f, 1.0f }, { -2.0f, 0.0f }, { notANumber, 0.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reduction);
        // Rebuilt for each case, so no glow carries over from the case before.
        auto& limiter = build();
        limiter.refresh (limiterReadings (-100.0f, c.reduction), 0.1f);

        EXPECT_NEAR (paneltest::activityFromGlow (limiter.thresholdKnob), c.level, 1e-4f);
        EXPECT_NEAR (paneltest::activityFromGlow (limiter.ratioKnob), c.level, 1e-4f);
        EXPECT_EQ (paneltest::glowOf (limiter.releaseKnob), 0.0f);
        // The meter bar stays non-negative even for the −2 and NaN cases.
        EXPECT_GE (limiter.reductionMeter.bars[0], 0.0f);
    }

    // Another stage's reduction is not the limiter's.
    auto& limiter = build();
    VoiceProcessor::MeterReadings others;
    for (const int stage : { 0, 1, 2, 3 })
        others.gainReduction[stage] = 12.0f;
    limiter.refresh (others, 0.1f);
    EXPECT_EQ (paneltest::glowOf (limiter.thresholdKnob), 0.0f);
    EXPECT_EQ (limiter.reductionMeter.bars[0], 0.0f);
}

// The Limiter plug-in's own processor, where only the limiter runs.
TEST_F (LimiterPanelTest, FollowsALoudAndAQuietVoiceThroughTheProcessor)
{
    // One second of samples at the test sample rate.
    const auto length = samplesIn (1.0, paneltest::sampleRate);

    struct Seen
    {
        float reduction, thresholdGlow;
        int light;
    };

    const auto listen = [&] (float peak) {
        // The old panel goes first, because it is bound to the processor about to be replaced.
        panel.reset();
        processor = paneltest::makeTickedProcessor (Builds::limiter);
        // The threshold is set before prepareAgain, and the panel is built only once the processor
        // has been prepared.
        set ("limiterThreshold", -20.0f);
        prepareAgain (*processor);
        auto& limiter = build();
        paneltest::play (*processor, limiter, sine (440.0, peak, length, paneltest::sampleRate));
        return Seen { limiter.reductionMeter.bars[0], paneltest::glowOf (limiter.thresholdKnob), limiter.lights.selected };
    };

    // A sine's RMS is about 3 dB under its peak, so a −1 dB peak is about −4 dB RMS, which is 16
    // dB over the −20 threshold.
    const auto loud = listen (gainFromDb (-1.0));
    EXPECT_GT (loud.reduction, 6.0f) << "a sine whose RMS is 16 dB over the threshold";
    EXPECT_GT (loud.thresholdGlow, 0.4f);
    EXPECT_EQ (loud.light, LimiterPanel::above);

    // A −40 dB peak is about −43 dB RMS, which is 23 dB under the threshold.
    const auto quiet = listen (gainFromDb (-40.0));
    EXPECT_LT (quiet.reduction, 0.5f);
    EXPECT_LT (quiet.thresholdGlow, 0.1f) << "the soft knee's tail, far under the threshold";
    EXPECT_EQ (quiet.light, LimiterPanel::below);

    // This panel is bound to the quiet case's processor, which listen left in place.
    auto& limiter = build();
    EXPECT_TRUE (paneltest::everyKnobIsBound (limiter));
    EXPECT_NE (limiter.knee, nullptr);
    paneltest::play (*processor, limiter, sine (440.0, gainFromDb (-1.0), length, paneltest::sampleRate));
    paneltest::writePicture (limiter, "LimiterPanel");
}
