/*
 * Tests the EQ graph: hit testing of its four dots, where index 3 is the high-pass, and drags that
 * clamp at the parameter limits and keep the grip offset. Also covered are double-click gain
 * resets, wheel bandwidth changes, dot descriptions and bubble placement, painting at tiny sizes,
 * the drawn response against the engine, and draining of the analysis ring. The fixture calls the
 * curve's mouse handlers directly with built events, so the test decides the event order. Only the
 * last test drives a real desktop window. The curve draws and hit-tests from the settings it last
 * read, so a parameter change reaches the dots only after readSettings. GestureRecorder logs let
 * the tests check that begins and ends pair up.
 */
#include "components/EqCurve.h"
#include "engine/tone/Equaliser.h"
#include "kit/Fonts.h"
#include "kit/Palettes.h"

#include "CheckingContext.h"
#include "GuiHarness.h"
#include "ParameterHost.h"
#include "support/Run.h"
#include "support/Signals.h"
#include "support/TestProcessor.h"

#include <cmath>
#include <memory>

namespace
{
// The mouse-down position and time equal the event's own, so every event looks as if the press
// began where it is. The left button is held only when buttonDown is set, and clicks becomes the
// event's click count.
juce::MouseEvent eventAt (juce::Component& c, juce::Point<float> at, int clicks, bool buttonDown)
{
    const auto mods = buttonDown ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), at, mods,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &c, &c, now, at, now, clicks, false };
}

// Counts exact matches only, so "value 0" is not counted as "value".
int countOf (const uitest::Events& events, const std::string& what)
{
    return (int) std::count (events.begin(), events.end(), what);
}

// Every begin is ended before the next begins, and nothing is left open.
bool balancedAndUnnested (const uitest::Events& events)
{
    // Nesting depth. Events other than "begin" and "end", such as values, leave it unchanged.
    auto open = 0;

    for (const auto& e : events)
    {
        open += e == "begin" ? 1 : e == "end" ? -1 : 0;

        // A second begin before an end, or an end with none open, fails at once instead of
        // balancing out later.
        if (open < 0 || open > 1)
            return false;
    }

    return open == 0;
}

class EqCurveTest : public ::testing::Test
{
protected:
    // Reads the default settings so the dots are drawn, and hittable, before any test moves them.
    void SetUp() override
    {
        curve.setSize (width, height);
        curve.readSettings();
    }

    // Takes a plain value, converts it to normalised and notifies the host, so recorders see it.
    // The curve does not see it until readSettings.
    void set (const char* id, float plain)
    {
        auto* p = processor.apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }

    float plain (const char* id) const { return processor.apvts.getRawParameterValue (id)->load(); }

    // Where dot d sits in the current plot, from the settings last read.
    juce::Point<float> dot (int d) const { return curve.dotPosition (d, curve.plotArea()); }

    // These call the handlers directly, bypassing JUCE's dispatch: no double-click is synthesised
    // and the order is exactly the order of the calls.
    void press (juce::Point<float> at, int clicks = 1) { curve.mouseDown (eventAt (curve, at, clicks, true)); }
    void drag (juce::Point<float> to) { curve.mouseDrag (eventAt (curve, to, 1, true)); }
    void release (juce::Point<float> at, int clicks = 1) { curve.mouseUp (eventAt (curve, at, clicks, false)); }
    void doubleClick (juce::Point<float> at) { curve.mouseDoubleClick (eventAt (curve, at, 2, false)); }

    // Only deltaY is set; every other wheel field stays zero.
    void wheel (juce::Point<float> at, float deltaY)
    {
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        curve.mouseWheelMove (eventAt (curve, at, 0, false), details);
    }

    static constexpr int width = 420, height = 180;

    VoiceProcessor processor { Builds::application };
    // Declared after processor so it is built on that processor's state and ring. The rate is
    // asked for on each call, not copied.
    EqCurve curve { processor.apvts, processor.eqFifo, [this] { return processor.getSampleRate(); } };
};
} // namespace

// Indices 0 to 2 are the bands and 3 the high-pass; the radius is 12. Worked: dots at x 100 and
// 110 with the point at 107 are 7 and 3 away, so 1 wins. At 105 both are 5 away and the lower
// index wins. A point at 112 is exactly 12 from the dot at 100 and misses, since the radius is
// strict.
TEST (EqDots, HitTestPicksTheNearestDotWithinTheRadius)
{
    // A host with no parameters: dotAt uses only the positions the lambda gives, not any setting.
    uitest::ParameterHost host { juce::AudioProcessorValueTreeState::ParameterLayout() };
    const EqDots dots (host.state);

    struct Case
    {
        const char* what;
        juce::Point<float> positions[4];
        juce::Point<float> point;
        bool highPassShown;
        int expected;
    };

    const Case cases[] = {
        { "the nearer band wins", { { 100, 50 }, { 110, 50 }, { 300, 50 }, { 400, 50 } }, { 107, 50 }, true, 1 },
        { "a tie keeps the lower band", { { 100, 50 }, { 110, 50 }, { 300, 50 }, { 400, 50 } }, { 105, 50 }, true, 0 },
        { "a tie of the high band and the mid band", { { 0, 0 }, { 200, 40 }, { 200, 60 }, { 400, 50 } }, { 200, 50 }, true, 1 },
        { "exactly at the radius is no hit", { { 100, 50 }, { 300, 50 }, { 500, 50 }, { 700, 50 } }, { 112, 50 }, true, -1 },
        { "just inside the radius is a hit", { { 100, 50 }, { 300, 50 }, { 500, 50 }, { 700, 50 } }, { 111.9f, 50 }, true, 0 },
        { "the high-pass wins only when strictly nearer", { { 100, 50 }, { 300, 50 }, { 500, 50 }, { 110, 50 } }, { 105, 50 }, true, 0 },
        { "the strictly nearer high-pass wins", { { 100, 50 }, { 300, 50 }, { 500, 50 }, { 110, 50 } }, { 106, 50 }, true, 3 },
        { "a hidden high-pass is never hit", { { 100, 50 }, { 300, 50 }, { 500, 50 }, { 110, 50 } }, { 109, 50 }, false, 0 },
        { "a hidden high-pass alone under the point", { { 0, 0 }, { 300, 50 }, { 500, 50 }, { 110, 50 } }, { 110, 50 }, false, -1 },
        { "the high-pass alone within the radius", { { 0, 0 }, { 300, 50 }, { 500, 50 }, { 110, 50 } }, { 110, 50 }, true, 3 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (dots.dotAt (c.point, [&] (int d) { return c.positions[d]; }, 12.0f, c.highPassShown), c.expected) << c.what;
}

TEST_F (EqCurveTest, TheHighPassDotIsHitExactlyWhileItIsDrawn)
{
    set ("eqHighPassFrequency", 60.0f);
    set ("eqHighPass", 1.0f);

    // Switched on, but the graph has not read it yet: it draws no high-pass dot, so none is hit.
    const auto place = curve.dotPosition (EqDots::highPassDot, curve.plotArea());
    EXPECT_NE (curve.dotAt (place), EqDots::highPassDot);

    curve.readSettings();
    ASSERT_EQ (curve.dotAt (dot (EqDots::highPassDot)), EqDots::highPassDot);

    // Switched off: the dot stays drawn, and hit, until the graph reads the switch.
    set ("eqHighPass", 0.0f);
    EXPECT_EQ (curve.dotAt (dot (EqDots::highPassDot)), EqDots::highPassDot);
    curve.readSettings();
    EXPECT_EQ (curve.dotAt (dot (EqDots::highPassDot)), -1);

    // A press there finds nothing and starts nothing.
    press (dot (EqDots::highPassDot));
    // -1 means no dot is being dragged.
    EXPECT_EQ (curve.dots.active, -1);
}

TEST_F (EqCurveTest, DragsBeyondThePlotStopAtTheParameterLimits)
{
    set ("eqHighPass", 1.0f);
    curve.readSettings();

    struct Case
    {
        int dot;
        juce::Point<float> by;
        const char* frequencyId;
        float frequency;
        const char* gainId;
        float gain;
    };

    const Case cases[] = {
        { 1, { -2000, -2000 }, "eqMidFrequency", 160.0f, "eqMidGain", 15.0f },
        { 1, { 2000, 2000 }, "eqMidFrequency", 6300.0f, "eqMidGain", -15.0f },
        { 0, { -2000, 2000 }, "eqLowFrequency", 16.0f, "eqLowGain", -15.0f },
        { 2, { 2000, -2000 }, "eqHighFrequency", 22000.0f, "eqHighGain", 15.0f },
        { 3, { -2000, -2000 }, "eqHighPassFrequency", 20.0f, nullptr, 0.0f },
        { 3, { 2000, 2000 }, "eqHighPassFrequency", 300.0f, nullptr, 0.0f },
    };

    for (const auto& c : cases)
    {
        // Taken before the drag so the high-pass case can show that no gain moved.
        const auto gainsBefore = std::array<float, 3> { plain ("eqLowGain"), plain ("eqMidGain"), plain ("eqHighGain") };
        const auto from = dot (c.dot);
        press (from);
        // If the press missed the dot, the drag would test nothing, so the case stops here.
        ASSERT_EQ (curve.dots.active, c.dot);
        drag (from + c.by);
        release (from + c.by);

        EXPECT_FLOAT_EQ (plain (c.frequencyId), c.frequency) << c.frequencyId;

        if (c.gainId != nullptr)
            EXPECT_FLOAT_EQ (plain (c.gainId), c.gain) << c.gainId;
        else
            EXPECT_EQ ((std::array<float, 3> { plain ("eqLowGain"), plain ("eqMidGain"), plain ("eqHighGain") }), gainsBefore)
                << "the high-pass dot moves no gain";

        // The drag read the settings back: the dot sits where they put it, inside the plot's height.
        const auto plot = curve.plotArea();
        const auto at = dot (c.dot);
        EXPECT_GE (at.y, plot.getY());
        EXPECT_LE (at.y, plot.getBottom());
        // Frequency maps logarithmically over three decades from 20 Hz across the plot width. For
        // example, 6300 Hz sits at log(315) / log(1000), about 0.83 of the width.
        EXPECT_NEAR (at.x, plot.getX() + plot.getWidth() * std::log (c.frequency / 20.0f) / std::log (1000.0f), 1e-3f);
    }
}

TEST_F (EqCurveTest, ADragMovesTheDotWithTheMouseKeepingItsGrip)
{
    const auto from = dot (1);
    // The press lands 4 px right and 3 px up from the dot's centre. The dot must move by the
    // mouse's travel and not jump under the pointer.
    const auto grip = from + juce::Point<float> (4.0f, -3.0f);
    press (grip);
    drag (grip + juce::Point<float> (60.0f, -30.0f));

    const auto plot = curve.plotArea();
    const auto to = from + juce::Point<float> (60.0f, -30.0f);
    const auto expectedFrequency = 20.0 * std::pow (1000.0, (to.x - plot.getX()) / plot.getWidth());
    // The plot's half height spans 18 dB. With the fixture's 150-px-high plot, 30 px up adds 30 /
    // 75 x 18 = 7.2 dB.
    const auto expectedGain = (plot.getCentreY() - to.y) / (plot.getHeight() / 2.0f) * 18.0f;

    EXPECT_NEAR (plain ("eqMidFrequency"), expectedFrequency, 0.51);
    EXPECT_NEAR (plain ("eqMidGain"), expectedGain, 0.051);
    release (grip);
}

TEST_F (EqCurveTest, DoubleClickPutsOnlyABandDotsGainBack)
{
    set ("eqHighPass", 1.0f);
    set ("eqLowGain", 6.0f);
    set ("eqMidGain", -4.2f);
    set ("eqMidBandwidth", 2.0f);
    curve.readSettings();

    const char* ids[] { "eqLowFrequency", "eqLowBandwidth", "eqLowGain", "eqMidFrequency", "eqMidBandwidth", "eqMidGain",
                        "eqHighFrequency", "eqHighBandwidth", "eqHighGain", "eqHighPassFrequency", "eqHighPass" };
    const auto values = [&]
    {
        std::vector<float> v;

        for (auto* id : ids)
            v.push_back (plain (id));

        return v;
    };

    const auto before = values();

    struct Case
    {
        const char* what;
        juce::Point<float> at;
        // Index 5 in ids is eqMidGain.
        int changedIndex; // into ids; -1 none
    };

    const Case cases[] = {
        { "empty space", { 30.0f, 20.0f }, -1 },
        { "the high-pass dot", dot (EqDots::highPassDot), -1 },
        { "the mid band dot", dot (1), 5 },
    };

    for (const auto& c : cases)
    {
        doubleClick (c.at);
        // Every case compares against the one snapshot taken before the loop, so the two cases
        // that change nothing must also leave everything as it was for the mid-band case.
        auto expected = before;

        if (c.changedIndex >= 0)
            expected[(size_t) c.changedIndex] = 0.0f;

        EXPECT_EQ (values(), expected) << c.what;
    }
}

TEST_F (EqCurveTest, EveryPressBeginsAndEndsEachGestureOnce)
{
    set ("eqMidGain", 6.0f);
    curve.readSettings();

    uitest::GestureRecorder frequency (*processor.apvts.getParameter ("eqMidFrequency"));
    uitest::GestureRecorder gain (*processor.apvts.getParameter ("eqMidGain"));
    uitest::GestureRecorder bandwidth (*processor.apvts.getParameter ("eqMidBandwidth"));
    const auto at = dot (1);

    // A drag.
    press (at);
    drag (at + juce::Point<float> (10.0f, -10.0f));
    drag (at + juce::Point<float> (20.0f, -15.0f));
    release (at + juce::Point<float> (20.0f, -15.0f));

    // One drag with two moves makes exactly one gesture on each of frequency and gain.
    for (auto* r : { &frequency, &gain })
    {
        EXPECT_EQ (r->events.front(), "begin");
        EXPECT_EQ (r->events.back(), "end");
        EXPECT_EQ (countOf (r->events, "begin"), 1);
        EXPECT_EQ (countOf (r->events, "end"), 1);
    }

    // Double-clicks in the order this JUCE delivers them (down, up, down, up, double-click) and in
    // the order of other systems (down, up, down, double-click, up).
    for (const auto doubleClickBeforeRelease : { false, true })
    {
        // Gain is restored and re-read so each order starts from 6 dB and the reset is visible.
        set ("eqMidGain", 6.0f);
        curve.readSettings();
        frequency.events.clear();
        gain.events.clear();
        const auto p = dot (1);

        press (p, 1);
        release (p, 1);
        press (p, 2);

        if (doubleClickBeforeRelease)
        {
            doubleClick (p);
            release (p, 2);
        }
        else
        {
            release (p, 2);
            doubleClick (p);
        }

        EXPECT_TRUE (balancedAndUnnested (frequency.events)) << ::testing::PrintToString (frequency.events);
        EXPECT_TRUE (balancedAndUnnested (gain.events)) << ::testing::PrintToString (gain.events);
        // Each press is its own gesture on frequency; the reset adds none there.
        EXPECT_EQ (frequency.events, (uitest::Events { "begin", "end", "begin", "end" }));
        // Two presses, and the reset as a gesture of its own.
        EXPECT_EQ (countOf (gain.events, "begin"), 3) << ::testing::PrintToString (gain.events);
        EXPECT_EQ (gain.events.back(), "end");
        EXPECT_EQ (countOf (gain.events, "value 0"), 1);
        EXPECT_FLOAT_EQ (plain ("eqMidGain"), 0.0f);
        EXPECT_EQ (curve.dots.active, -1);
    }

    EXPECT_TRUE (bandwidth.events.empty()) << "presses and drags leave the bandwidth alone";
}

TEST (EqCurve, ClosingItMidDragEndsTheGestures)
{
    VoiceProcessor processor { Builds::application };
    uitest::GestureRecorder gain (*processor.apvts.getParameter ("eqMidGain"));
    uitest::GestureRecorder frequency (*processor.apvts.getParameter ("eqMidFrequency"));

    {
        // Built in an inner scope so its destructor runs while the drag is still active, before
        // the checks below.
        EqCurve curve (processor.apvts, processor.eqFifo, [] { return 48000.0; });
        curve.setSize (300, 150);
        curve.readSettings();
        curve.mouseDown (eventAt (curve, curve.dotPosition (1, curve.plotArea()), 1, true));
        ASSERT_EQ (curve.dots.active, 1);
    }

    EXPECT_EQ (gain.events, (uitest::Events { "begin", "end" }));
    EXPECT_EQ (frequency.events, (uitest::Events { "begin", "end" }));
}

TEST_F (EqCurveTest, TheWheelOverABandDotChangesItsBandwidthInOneGesture)
{
    auto& bandwidth = *processor.apvts.getParameter ("eqMidBandwidth");
    uitest::GestureRecorder recorder (bandwidth);

    struct Case
    {
        float startNormalised, deltaY, expectedNormalised;
    };

    // A positive deltaY lowers the normalised bandwidth by 0.15 per unit: 0.5 - 0.5 x 0.15 =
    // 0.425. Results clamp to 0 and 1 at the ends.
    const Case cases[] = { { 0.5f, 0.5f, 0.425f }, { 0.5f, -0.5f, 0.575f }, { 0.05f, 1.0f, 0.0f }, { 0.95f, -1.0f, 1.0f } };

    for (const auto& c : cases)
    {
        bandwidth.setValueNotifyingHost (c.startNormalised);
        curve.readSettings();
        recorder.events.clear();

        // The parameter snaps to its 0.01-octave steps: expect within one step of the law.
        wheel (dot (1), c.deltaY);

        EXPECT_NEAR (bandwidth.getValue(), c.expectedNormalised, 5e-3f);
        // One wheel move is one gesture: begin, a single value, end.
        ASSERT_EQ (recorder.events.size(), 3u);
        EXPECT_EQ (recorder.events.front(), "begin");
        EXPECT_EQ (recorder.events.back(), "end");
    }

    recorder.events.clear();
    wheel ({ 30.0f, 20.0f }, 1.0f);
    EXPECT_TRUE (recorder.events.empty()) << "the wheel away from every dot does nothing";
}

// These sets are not followed by readSettings, so describe reads the parameters' texts directly
// rather than the drawn settings.
TEST_F (EqCurveTest, DescribesADotByItsParametersTexts)
{
    set ("eqLowFrequency", 120.0f);
    set ("eqLowGain", -4.3f);
    set ("eqLowBandwidth", 0.5f);
    set ("eqMidFrequency", 1000.0f);
    set ("eqMidGain", 3.0f);
    set ("eqHighFrequency", 12000.0f);
    set ("eqHighBandwidth", 2.27f);
    set ("eqHighPassFrequency", 80.0f);

    struct Case
    {
        int dot;
        bool withBandwidth;
        const char* expected;
    };

    // Bandwidth is appended only when asked, and never for the high-pass dot. Index 4 and -1 name
    // no dot and give empty text.
    const Case cases[] = {
        { 0, false, "120 Hz  -4.3 dB" },
        { 0, true, "120 Hz  -4.3 dB  0.5 oct" },
        { 1, false, "1.0 kHz  +3.0 dB" },
        { 2, true, "12 kHz  0.0 dB  2.3 oct" },
        { 3, false, "HPF  80 Hz" },
        { 3, true, "HPF  80 Hz" },
        { 4, false, "" },
        { -1, false, "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (curve.dots.describe (c.dot, c.withBandwidth), c.expected) << c.dot;
}

TEST (EqCurve, BubbleSitsAboveTheDotInsideTheGraph)
{
    struct Case
    {
        const char* what;
        juce::Point<float> dot;
        float textWidth, width;
        juce::Rectangle<float> expected;
    };

    // With text 88 wide the bubble is 100 by 18, centred on the dot (200 - 50 = 150) and 27 above
    // it (100 - 27 = 73). It is kept 4 from each side, so at x 380 it starts at 400 - 4 - 100 =
    // 296. When its top would be under 4 it goes 10 below the dot: 30 + 10 = 40.
    const Case cases[] = {
        { "centred above", { 200, 100 }, 88, 400, { 150, 73, 100, 18 } },
        { "kept 4 from the left", { 30, 100 }, 88, 400, { 4, 73, 100, 18 } },
        { "kept 4 from the right", { 380, 100 }, 88, 400, { 296, 73, 100, 18 } },
        { "below when the top has no room", { 200, 30 }, 88, 400, { 150, 40, 100, 18 } },
        { "top exactly 4 stays above", { 200, 31 }, 88, 400, { 150, 4, 100, 18 } },
        { "top-left corner: left 4 and below", { 8, 8 }, 88, 400, { 4, 18, 100, 18 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (EqCurve::bubbleArea (c.dot, c.textWidth, c.width), c.expected) << c.what;
}

TEST_F (EqCurveTest, ADotDraggedIntoTheTopLeftCornerShowsItsBubbleBelowIt)
{
    const auto from = dot (0);
    press (from);
    // Far outside the plot, so both the frequency and the gain stop at their limits and the dot
    // lands in the top-left corner.
    drag ({ -500.0f, -500.0f });

    const auto at = dot (0);
    const auto font = qvl::style::fonts::printed (11.76f, 2).withExtraKerningFactor (0.02f);
    // Recomputed with the font and kerning the bubble's text is expected to use, to know where it
    // must be drawn.
    const auto bubble = EqCurve::bubbleArea (at, font.getStringWidthFloat (curve.dots.describe (0, false)), (float) width);
    EXPECT_FLOAT_EQ (bubble.getX(), 4.0f);
    EXPECT_GT (bubble.getY(), at.y);

    // The bubble is drawn there: its fill left of the text, its outline along its left edge.
    const auto image = uitest::render (curve, width, height);
    const auto inside = juce::Point<int> ((int) bubble.getX() + 2, (int) bubble.getCentreY());
    // Just inside the left edge the fill, a dark translucent colour over the well, shows.
    EXPECT_TRUE (uitest::hasColourAt (image, inside.x, inside.y, qvl::style::colours::well.overlaidWith (juce::Colour (0xee141518)), 3));
    EXPECT_GT (image.getPixelAt ((int) bubble.getX(), inside.y).getRed(), qvl::style::colours::well.getRed() + 40)
        << "the outline in the EQ colour";
    uitest::writePng (uitest::render (curve, width, height, 2.0f), "EqCurve.BubbleBelowTheDot@2x");
    release ({ -500.0f, -500.0f });
}

TEST_F (EqCurveTest, ZeroAndTinySizesPaintWithoutNaNAndIgnoreDrags)
{
    struct Case
    {
        int width, height;
        bool drawn;
    };

    // The plot is 16 narrower and 30 lower than the graph.
    const Case cases[] = { { 0, 0, false },  { 16, 200, false }, { 300, 30, false }, { 1, 1, false },
                           { 17, 31, true }, { 18, 32, true },   { 300, 31, true },  { 420, 180, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height));
        curve.setSize (c.width, c.height);

        const auto painted = uitest::paintChecked (curve);
        EXPECT_EQ (painted.notFinite, 0);
        EXPECT_EQ (painted.draws > 0, c.drawn);

        // Presses on the dots' places and drags away change no parameter and reach no NaN.
        const auto before = processor.apvts.copyState().toXmlString();

        for (int d = 0; d < 3; ++d)
        {
            const auto at = curve.dotPosition (d, curve.plotArea());
            press (at);
            drag (at + juce::Point<float> (3.0f, -2.0f));
            release (at);
        }

        // Checked for every size, drawn or not: no press or drag may produce a non-finite value.
        for (auto* p : processor.getParameters())
            EXPECT_TRUE (std::isfinite (p->getValue()));

        if (! c.drawn)
        {
            EXPECT_EQ (processor.apvts.copyState().toXmlString(), before);
            EXPECT_EQ (curve.dots.active, -1);
        }
    }
}

TEST_F (EqCurveTest, WithTheEqOffTheCurveIsDrawnAtFortyPercentAndTheDotsStillWork)
{
    // All flat: the curve is a 2-pixel line on the 0 dB row, in the EQ colour at full alpha.
    const auto plot = curve.plotArea();
    // One row above the centre, since the 2-px line covers the rows on either side of the 0 dB
    // line.
    const auto row = (int) plot.getCentreY() - 1;
    const auto x = (int) plot.getX() + 40;

    auto image = uitest::render (curve, width, height);
    EXPECT_TRUE (uitest::hasColourAt (image, x, row, qvl::style::colours::equaliser, 2));

    set ("eqOn", 0.0f);
    // It reports true here, having read the change of the switch.
    EXPECT_TRUE (curve.readSettings());
    image = uitest::render (curve, width, height);
    // Alpha 102 is 40 percent of 255, drawn over the well.
    EXPECT_TRUE (uitest::hasColourAt (image, x, row, qvl::style::colours::well.overlaidWith (qvl::style::colours::equaliser.withAlpha ((juce::uint8) 102)), 3));

    const auto from = dot (1);
    press (from);
    drag (from + juce::Point<float> (0.0f, -20.0f));
    release (from + juce::Point<float> (0.0f, -20.0f));
    // With the EQ off the dots still drag: 20 px up must still raise the gain.
    EXPECT_GT (plain ("eqMidGain"), 3.0f);
}

TEST_F (EqCurveTest, DrawnResponseAtTheBandCentresIsTheEnginesGain)
{
    struct Setting
    {
        const char* id;
        float value;
    };

    struct Case
    {
        std::vector<Setting> settings;
        // The engine's bands are bilinear: exact at their own centres, slightly off the analogue
        // response an octave or more away, which the other bands' centres are.
        double toleranceDb;
    };

    const std::vector<Case> cases = {
        { { { "eqMidGain", 9.0f } }, 0.05 },
        { { { "eqLowFrequency", 120.0f }, { "eqLowGain", -6.0f }, { "eqLowBandwidth", 0.5f },
          { "eqMidFrequency", 1000.0f }, { "eqMidGain", 4.0f }, { "eqMidBandwidth", 2.0f },
          { "eqHighFrequency", 8000.0f }, { "eqHighGain", 12.0f }, { "eqHighBandwidth", 0.3f },
          { "eqHighPass", 1.0f }, { "eqHighPassFrequency", 80.0f } }, 0.1 },
        { { { "eqLowFrequency", 300.0f }, { "eqLowGain", 15.0f }, { "eqLowBandwidth", 2.5f },
          { "eqMidFrequency", 600.0f }, { "eqMidGain", -15.0f }, { "eqMidBandwidth", 1.0f },
          { "eqHighFrequency", 12000.0f }, { "eqHighGain", -9.5f }, { "eqHighBandwidth", 1.5f },
          { "eqHighPass", 1.0f }, { "eqHighPassFrequency", 250.0f } }, 0.1 },
    };

    constexpr double rate = 48000.0;

    for (const auto& c : cases)
    {
        for (const auto& s : c.settings)
            set (s.id, s.value);

        curve.readSettings();
        // The settings the curve draws are handed to a real engine so both describe the same
        // curve.
        const auto& drawn = curve.drawnSettings();

        Voice::Equaliser eq;
        eq.prepare (rate);
        eq.setParameters (drawn);

        std::vector<double> frequencies { drawn.bands[0].frequency, drawn.bands[1].frequency, drawn.bands[2].frequency };

        if (drawn.highPass)
            frequencies.push_back (drawn.highPassFrequency);

        for (size_t i = 0; i < frequencies.size(); ++i)
        {
            const auto f = frequencies[i];
            // A 1.5 s sine at 0.1 amplitude for each frequency; the gain is the measured amplitude
            // over 0.1, in dB.
            auto left = sine (f, 0.1f, samplesIn (1.5, rate), rate);
            auto right = left;
            eq.reset();
            eq.processBlock (left.data(), right.data(), (int) left.size());
            const auto measuredDb = 20.0 * std::log10 (amplitudeAt (left, f, rate) / 0.1);

            EXPECT_NEAR (EqCurve::responseAt (drawn, f), measuredDb, c.toleranceDb) << f << " Hz";

            // Only the three band dots have a gain position; the high-pass frequency is checked
            // through the response alone.
            if (i < 3)
            {
                const auto plot = curve.plotArea();
                // The dot's height is the gain clamped to plus or minus 18 dB over half the plot
                // height. The tolerance is five pixels per dB.
                const auto expectedY = plot.getCentreY() - (float) juce::jlimit (-1.0, 1.0, measuredDb / 18.0) * plot.getHeight() / 2.0f;
                EXPECT_NEAR (dot ((int) i).y, expectedY, c.toleranceDb * 5.0) << "dot " << i;
            }
        }
    }
}

TEST_F (EqCurveTest, BuildingItDiscardsWhatWaitedInTheRing)
{
    const auto samples = sine (440.0, 0.5f, 3000, 48000.0);
    processor.eqFifo.push (samples.data(), (int) samples.size());
    ASSERT_EQ (processor.eqFifo.getNumReady(), 3000);

    EqCurve another (processor.apvts, processor.eqFifo, [] { return 48000.0; });
    EXPECT_EQ (processor.eqFifo.getNumReady(), 0);
    // A new curve empties the ring on construction, so its analyser still shows only its floor.
    EXPECT_EQ (another.analyser.levels[20], pelk::SpectrumAnalyser::floorDb);
}

namespace
{
// What the EQ panel does on its tick: drains the ring in pulls of at most 4096 samples into the
// analyser, or slides in 33 ms of silence when nothing came, analyses, and reads the settings.
void feed (EqCurve& curve)
{
    const auto rate = curve.sampleRate();
    std::vector<float> pull ((size_t) pelk::AudioFifo::maxPull);
    auto any = false;

    // pull returns 0 once the ring is empty, which ends the loop.
    while (const auto n = curve.fifo.pull (pull.data(), (int) pull.size()))
    {
        curve.analyser.push (pull.data(), n);
        any = true;
    }

    if (! any)
        curve.analyser.pushSilence ((int) (0.033 * juce::jmax (rate, 1.0)));

    curve.analyser.analyse (rate);
    curve.readSettings();
}
} // namespace

TEST (EqCurvePicture, LiveSpectrumBehindTheResponse)
{
    auto processor = makeProcessor (Builds::application, 48000.0, 512);
    EqCurve curve (processor->apvts, processor->eqFifo, [&] { return processor->getSampleRate(); });
    // Set as an open editor would, before audio runs.
    processor->editorOpen = true;

    for (const auto& [id, value] : std::initializer_list<std::pair<const char*, float>> {
             { "eqLowFrequency", 140.0f }, { "eqLowGain", -5.0f }, { "eqLowBandwidth", 1.2f },
             { "eqMidFrequency", 2500.0f }, { "eqMidGain", 4.5f }, { "eqMidBandwidth", 1.6f },
             { "eqHighFrequency", 9000.0f }, { "eqHighGain", 7.0f }, { "eqHighBandwidth", 0.8f },
             { "eqHighPass", 1.0f }, { "eqHighPassFrequency", 90.0f } })
        setPlain (*processor, id, value);

    // Six tenths of a second of voice-like sound through the chain, ticked as the panel ticks.
    const auto voice = voiceLike (samplesIn (0.6, 48000.0), 48000.0, 7);
    // A feed after every third 512-sample block, that is every 1536 samples or 32 ms at 48 kHz.
    run (*processor, both (voice), 512, afterEach ([&] (int block) { if (block % 3 == 2) feed (curve); }));
    feed (curve);

    auto highest = -200.0f;

    for (auto level : curve.analyser.levels)
        highest = juce::jmax (highest, level);

    EXPECT_GT (highest, -60.0f) << "the ring carried the voice to the analyser";

    curve.setSize (308, 150);
    // Hovering the mid-band dot so the saved pictures show it highlighted.
    curve.mouseMove (eventAt (curve, curve.dotPosition (1, curve.plotArea()), 0, false));
    ASSERT_EQ (curve.hoveredDot(), 1);

    uitest::writePng (uitest::render (curve, 308, 150, 2.0f), "EqCurve.LiveSpectrum@2x");
    uitest::writePng (uitest::render (curve, 308, 150), "EqCurve.LiveSpectrum");

    setPlain (*processor, "eqOn", 0.0f);
    curve.readSettings();
    uitest::writePng (uitest::render (curve, 308, 150, 2.0f), "EqCurve.EqOff@2x");
}

namespace
{
// Lengthens the double-click timeout for its lifetime and puts the old one back on destruction.
struct LongerDoubleClickTimeout
{
    LongerDoubleClickTimeout() { juce::MouseEvent::setDoubleClickTimeout (60000); }
    ~LongerDoubleClickTimeout() { juce::MouseEvent::setDoubleClickTimeout (previous); }

    // Initialised before the constructor's body runs, so it holds the timeout from before the
    // change.
    const int previous = juce::MouseEvent::getDoubleClickTimeout();
};
} // namespace

TEST (EqCurveInWindow, ARealDoubleClickResetsTheGainInGesturesThatNeverNest)
{
    VoiceProcessor processor { Builds::application };
    setPlain (processor, "eqMidGain", 6.0f);
    EqCurve curve (processor.apvts, processor.eqFifo, [] { return 48000.0; });
    curve.readSettings();

    uitest::GestureRecorder gain (*processor.apvts.getParameter ("eqMidGain"));
    uitest::GestureRecorder frequency (*processor.apvts.getParameter ("eqMidFrequency"));

    uitest::DesktopWindow window (curve, { 10, 10, 420, 180 }, 0);
    // Counts the mouse events that really reach the curve, so the test can wait for both releases.
    const uitest::MouseEventCount mouse (curve);
    // JUCE takes two clicks for a double-click when they come within its timeout, by the server's
    // clock; a loaded machine can hold xdotool back between them for longer than the 400 ms a hand
    // takes. That timing is JUCE's and not what this test is about.
    const LongerDoubleClickTimeout timeout;
    // xdotool moves in screen coordinates, so the dot's position is converted from the curve's
    // own.
    const auto screen = curve.localPointToGlobal (curve.dotPosition (1, curve.plotArea()).roundToInt());

    ASSERT_TRUE (uitest::xdotool ({ "mousemove", "--sync", juce::String (screen.x), juce::String (screen.y) }));
    ASSERT_TRUE (waitUntil ([&] { return curve.hoveredDot() == 1; })) << "the pointer never reached the dot";
    // Two clicks of button 1, 60 ms apart.
    ASSERT_TRUE (uitest::xdotool ({ "click", "--repeat", "2", "--delay", "60", "1" }));
    ASSERT_TRUE (waitUntil ([&] { return mouse.ups == 2; })) << "the clicks never reached the curve";
    // Handles any messages still queued before the results are read.
    deliverMessages();

    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("eqMidGain")->load(), 0.0f);
    EXPECT_TRUE (balancedAndUnnested (gain.events)) << ::testing::PrintToString (gain.events);
    EXPECT_TRUE (balancedAndUnnested (frequency.events)) << ::testing::PrintToString (frequency.events);
    // Two presses make two frequency gestures; gain has those two plus the reset's own.
    EXPECT_EQ (countOf (frequency.events, "begin"), 2) << ::testing::PrintToString (frequency.events);
    EXPECT_EQ (countOf (gain.events, "begin"), 3) << ::testing::PrintToString (gain.events);
    EXPECT_EQ (curve.dots.active, -1);
}
