/*
 * Checks the ModulePanel behaviour of a StagePanel bound to the "compressorOn" switch of a test
 * parameter host, plus the static title fitting and drawing. RecordingPanel overrides layOut only
 * to keep the last content area, so tests can read the geometry the panel computes. Fixture tests
 * share one 300 by 200 panel: each case sets size, shadow margins, side area, movable, lifted,
 * soloed or the parameter, then reads child bounds, help properties, drag callbacks from a
 * synthetic mouse, or pixels of a snapshot. ModulePanelTitle tests call fitTitle and drawTitle
 * directly, without a panel.
 */
#include "components/StagePanel.h"
#include "kit/Fonts.h"
#include "kit/Help.h"
#include "kit/Palettes.h"

#include "GuiHarness.h"
#include "ParameterHost.h"
#include "SyntheticMouse.h"

#include <algorithm>
#include <vector>

namespace
{
// The stage colour the panel is built with; the edge and soloed tests derive their expected
// colours from it.
const juce::Colour stage = qvl::style::colours::compressor;

// One bool parameter, on by default, so the panel's LED starts lit.
juce::AudioProcessorValueTreeState::ParameterLayout layout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout parameters;
    parameters.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "compressorOn", 1 }, "Compressor On", true));
    return parameters;
}

// A stage panel that only records the content area it is handed.
class RecordingPanel : public StagePanel
{
public:
    using StagePanel::StagePanel;

    // Replaces the stage's own layout, so nothing else is placed in the content area; layOuts
    // counts the calls.
    void layOut (juce::Rectangle<int> contentArea) override
    {
        area = contentArea;
        ++layOuts;
    }

    juce::Rectangle<int> area;
    int layOuts = 0;
};

class ModulePanelTest : public ::testing::Test
{
protected:
    // Every fixture test starts from a 300 by 200 panel.
    ModulePanelTest() { panel.setBounds (0, 0, 300, 200); }

    juce::Image snapshot() { return uitest::render (panel, panel.getWidth(), panel.getHeight()); }

    // The child that carries the header's help: the one that is not the LED.
    juce::Component& headerHelp()
    {
        // The panel holds the LED and one help child, so the first other child is taken; finding
        // none is a hard failure.
        for (auto* child : panel.getChildren())
            if (child != &panel.led)
                return *child;

        throw std::logic_error ("no header help");
    }

    // Declared before panel so that its state exists when the panel binds to it, since members are
    // built in declaration order.
    uitest::ParameterHost host { layout() };
    RecordingPanel panel { host.state, "compressorOn", "COMPRESSOR", stage };
};

void recordPhases (ModulePanel& panel, std::vector<int>& phases)
{
    // Each phase is stored as its enum's int value; the drag cases expect 0 for the press, 1 for
    // each drag and 2 for the release.
    panel.onDrag = [&phases] (ModulePanel&, const juce::MouseEvent&, ModulePanel::DragPhase phase) {
        phases.push_back ((int) phase);
    };
}
} // namespace

// Construction names the panel and its LED from the title and starts the panel fixed. It also ties
// the LED to the parameter: the default true lights it, and setting the host value to 0 turns it
// off.
TEST_F (ModulePanelTest, ConstructionBindsTheSwitchAndNamesThePanel)
{
    EXPECT_EQ (panel.getName(), "COMPRESSOR");
    EXPECT_EQ (panel.led.getTitle(), "COMPRESSOR on");
    EXPECT_EQ (panel.colour, stage);
    EXPECT_FALSE (panel.isMovable());
    EXPECT_TRUE (panel.led.getToggleState());

    host.parameter ("compressorOn").setValueNotifyingHost (0.0f);
    EXPECT_FALSE (panel.led.getToggleState());

    // The LED's help text is stored as component properties.
    EXPECT_EQ (panel.led.getProperties()[pelk::help::nameProperty].toString(), "COMPRESSOR On / Off");
    EXPECT_TRUE (panel.led.getProperties()[pelk::help::descriptionProperty].toString().startsWith (
        "Switches the COMPRESSOR stage in (LED lit) or out (LED dark: bypassed, the sound passes straight through it). "));
}

TEST_F (ModulePanelTest, HeaderHelpFollowsTheMovableFlag)
{
    const auto helpName = [this] { return headerHelp().getProperties()[pelk::help::nameProperty].toString(); };
    const auto helpText = [this] { return headerHelp().getProperties()[pelk::help::descriptionProperty].toString(); };

    // A fixed panel's help explains why it cannot move.
    EXPECT_EQ (helpName(), "COMPRESSOR (Fixed)");
    EXPECT_EQ (helpText(), "INPUT is always first in the chain and OUTPUT always last. Drag the stages between them to change their order.");
    bool clicks = true, childClicks = true;
    // The help child lets every click through, so presses on the header reach the panel itself.
    headerHelp().getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks || childClicks);

    // Switching to movable rewrites both help strings at once.
    panel.setMovable (true);
    EXPECT_EQ (helpName(), "Move COMPRESSOR");
    EXPECT_EQ (helpText(), "Drag the header sideways to move the COMPRESSOR to a different place in the chain.");
}

// Press, two drags and a release; the LED's box starts at x = 262 of a 300-wide panel.
TEST_F (ModulePanelTest, HeaderDragPhases)
{
    struct Case
    {
        const char* what;
        bool movable;
        int top;
        juce::Point<float> press;
        std::vector<int> phases;
    };

    // The header band runs from y = 0 down to T + 40, exclusive, and from x = 0 up to the LED at
    // 262. So (261, 39) still drags and y = 40 does not; with a top margin of 6, y = 45 drags and
    // 46 does not. A fixed panel reports nothing anywhere.
    const std::vector<Case> cases {
        { "left of the LED", true, 0, { 100.0f, 20.0f }, { 0, 1, 1, 2 } },
        { "on the grip", true, 0, { 14.0f, 20.0f }, { 0, 1, 1, 2 } },
        { "last pixel before the LED", true, 0, { 261.0f, 39.0f }, { 0, 1, 1, 2 } },
        { "header below a top margin", true, 6, { 100.0f, 45.0f }, { 0, 1, 1, 2 } },
        { "fixed panel", false, 0, { 100.0f, 20.0f }, {} },
        { "below the header", true, 0, { 100.0f, 40.0f }, {} },
        { "below a margined header", true, 6, { 100.0f, 46.0f }, {} },
        { "on the LED's left edge", true, 0, { 262.0f, 20.0f }, {} },
        { "on the LED", true, 0, { 280.0f, 20.0f }, {} },
    };

    for (const auto& c : cases)
    {
        panel.setMovable (c.movable);
        // The side margin stays 0, so the LED box keeps x = 262, which the assert guards.
        panel.setShadowMargins (c.top, 0);
        ASSERT_EQ (panel.led.getX(), 262) << c.what;

        std::vector<int> phases;
        // Called anew in each case, so the callback writes to this case's vector.
        recordPhases (panel, phases);

        uitest::SyntheticMouse mouse (panel);
        mouse.press (c.press);
        mouse.drag (c.press.translated (30.0f, 2.0f));
        mouse.drag (c.press.translated (60.0f, 90.0f)); // leaving the header keeps the drag
        mouse.release (c.press.translated (60.0f, 90.0f));

        EXPECT_EQ (phases, c.phases) << c.what;
        // After a release no drag remains, whether or not one started.
        EXPECT_FALSE (panel.isDragging()) << c.what;
    }
}

TEST_F (ModulePanelTest, DragWithoutACallbackIsTrackedAndCleared)
{
    panel.setMovable (true);
    uitest::SyntheticMouse mouse (panel);

    // A press in the header of a movable panel starts tracking even with onDrag unset.
    mouse.press ({ 100.0f, 20.0f });
    EXPECT_TRUE (panel.isDragging());
    mouse.drag ({ 140.0f, 20.0f });
    mouse.release ({ 140.0f, 20.0f });
    EXPECT_FALSE (panel.isDragging());
}

TEST_F (ModulePanelTest, MoveCursorOnlyOverTheDragZone)
{
    const auto cursorAt = [this] (float x, float y) {
        // Builds a mouse move event at (x, y) by hand and sends it straight to mouseMove, then
        // reads the cursor the panel chose.
        panel.mouseMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, {}, 0, 0, 0, 0, 0,
                                           &panel, &panel, juce::Time::getCurrentTime(), { x, y },
                                           juce::Time::getCurrentTime(), 0, false));
        return panel.getMouseCursor() == juce::MouseCursor::DraggingHandCursor;
    };

    EXPECT_FALSE (cursorAt (100.0f, 20.0f)) << "fixed";
    panel.setMovable (true);
    EXPECT_TRUE (cursorAt (100.0f, 20.0f));
    // y = 60 is below the 40-pixel header and x = 270 is over the LED, so both keep the plain
    // cursor.
    EXPECT_FALSE (cursorAt (100.0f, 60.0f));
    EXPECT_FALSE (cursorAt (270.0f, 20.0f));
}

// The LED box is the rightmost 38 pixels of the body, less S + 2; the header help ends where it
// starts.
TEST_F (ModulePanelTest, LedBox)
{
    struct Case
    {
        int w, h, top, side, sideArea;
        juce::Rectangle<int> led;
    };

    // Take the body as W less the side area A. With W = 400 and A = 154 the body is 246, so the
    // box starts at 246 - 38 = 208 and, with S = 6, is 38 - 8 = 30 wide. Its top is T and its
    // height 40, cut to h - T: 30 - 6 = 24. When A leaves no body, as 154 does of 100, the box
    // sits at 0 with no width.
    for (const auto& c : { Case { 300, 200, 0, 0, 0, { 262, 0, 36, 40 } },
                           Case { 300, 200, 6, 6, 0, { 262, 6, 30, 40 } },
                           Case { 400, 200, 6, 6, 154, { 208, 6, 30, 40 } },
                           Case { 30, 200, 0, 0, 0, { 0, 0, 28, 40 } },   // narrower than 38: the whole body
                           Case { 37, 200, 0, 6, 0, { 0, 0, 29, 40 } },
                           Case { 7, 200, 0, 6, 0, { 0, 0, 0, 40 } },     // narrower than S + 2: no width
                           Case { 300, 30, 6, 0, 0, { 262, 6, 36, 24 } }, // shorter than the header
                           Case { 100, 200, 0, 0, 154, { 0, 0, 0, 40 } } })
    {
        // The setters run in the order margins, side area, size; each case leaves its values in
        // place for the next.
        panel.setShadowMargins (c.top, c.side);
        panel.setSideArea (c.sideArea);
        panel.setSize (c.w, c.h);

        const auto where = juce::String (c.w) + "x" + juce::String (c.h) + " T" + juce::String (c.top) + " S"
                         + juce::String (c.side) + " A" + juce::String (c.sideArea);
        EXPECT_EQ (panel.led.getBounds(), c.led) << where;
        // The help child spans the header from the left edge to the LED, and is no taller than the
        // panel.
        EXPECT_EQ (headerHelp().getBounds(), juce::Rectangle<int> (0, 0, c.led.getX(), juce::jmin (c.h, c.top + 40))) << where;
    }
}

// The area under the header: (S + 10, T + 52, W - 2S - 20, h - 2T - 64), none of it negative,
// handed over again whenever a size, margin or side area changes.
TEST_F (ModulePanelTest, ContentArea)
{
    struct Case
    {
        int w, h, top, side, sideArea;
        juce::Rectangle<int> area;
    };

    // W in the formula is the width less the side area: 560 - 154 = 406, and 406 - 12 - 20 = 374.
    // Each dimension stops at 0: a height of 60 would give -4 and reads 0, as does the width of
    // the 100-wide panel whose side area is 154.
    for (const auto& c : { Case { 300, 200, 0, 0, 0, { 10, 52, 280, 136 } },
                           Case { 300, 200, 6, 6, 0, { 16, 58, 268, 124 } },
                           Case { 300, 200, 6, 0, 0, { 10, 58, 280, 124 } },
                           Case { 560, 260, 6, 6, 154, { 16, 58, 374, 184 } },
                           Case { 20, 200, 0, 0, 0, { 10, 52, 0, 136 } },
                           Case { 15, 200, 6, 6, 0, { 16, 58, 0, 124 } },
                           Case { 300, 64, 0, 0, 0, { 10, 52, 280, 0 } },
                           Case { 300, 60, 0, 0, 0, { 10, 52, 280, 0 } },
                           Case { 300, 40, 6, 0, 0, { 10, 58, 280, 0 } },
                           Case { 100, 200, 0, 0, 154, { 10, 52, 0, 136 } } })
    {
        // The setters run in a different order here than in LedBox, and the recorded area must
        // still match, so each setter lays the panel out again.
        panel.setSize (c.w, c.h);
        panel.setShadowMargins (c.top, c.side);
        panel.setSideArea (c.sideArea);

        EXPECT_EQ (panel.area, c.area) << c.w << "x" << c.h << " T" << c.top << " S" << c.side << " A" << c.sideArea;
    }
}

// The left edge at mid-height lies on the straight part of the outline: its first pixel is the
// body overlaid with the edge colour.
TEST_F (ModulePanelTest, EdgeColourForEachState)
{
    // The expected edge: the stage colour at a given alpha, with the panel edge colour at alpha
    // 230 drawn over it.
    const auto edgeOf = [] (juce::Colour stageAt, int alpha) {
        return stageAt.withAlpha ((juce::uint8) alpha).overlaidWith (qvl::style::colours::panelEdge.withAlpha ((juce::uint8) 230));
    };

    struct Case
    {
        const char* what;
        bool lifted, soloed, on;
        juce::Colour edge;
    };

    // A plain panel tints its edge with the stage at alpha 26 when on and 11 when off. Soloed and
    // lifted replace the tinted edge with the stage colour at 0x80 and 0xb2, and lifted with
    // soloed matches lifted alone.
    for (const auto& c : { Case { "plain", false, false, true, edgeOf (stage, 26) },
                           Case { "plain, off", false, false, false, edgeOf (stage, 11) },
                           Case { "soloed", false, true, true, stage.withAlpha ((juce::uint8) 0x80) },
                           Case { "lifted", true, false, true, stage.withAlpha ((juce::uint8) 0xb2) },
                           Case { "lifted and soloed", true, true, true, stage.withAlpha ((juce::uint8) 0xb2) } })
    {
        // The fixture panel carries its state between cases, so each case sets every flag again.
        host.parameter ("compressorOn").setValueNotifyingHost (c.on ? 1.0f : 0.0f);
        panel.setLifted (c.lifted);
        panel.setSoloed (c.soloed);
        const auto image = snapshot();

        // x = 150 at row 33 is plain body, the colour the edge is overlaid on; the edge pixel is
        // compared with a tolerance of 3.
        const auto body = image.getPixelAt (150, 33);
        EXPECT_TRUE (uitest::hasColourAt (image, 0, 33, body.overlaidWith (c.edge), 3)) << c.what;
    }
}

TEST_F (ModulePanelTest, LiftedWinsOverSoloed)
{
    panel.setLifted (true);
    const auto lifted = snapshot();

    panel.setSoloed (true);
    const auto both = snapshot();

    panel.setLifted (false);
    const auto soloed = snapshot();

    int differing = 0, differingFromSoloed = 0;

    for (int y = 0; y < both.getHeight(); ++y)
        for (int x = 0; x < both.getWidth(); ++x)
        {
            differing += both.getPixelAt (x, y) != lifted.getPixelAt (x, y) ? 1 : 0;
            differingFromSoloed += both.getPixelAt (x, y) != soloed.getPixelAt (x, y) ? 1 : 0;
        }

    // With both flags set, the image matches lifted alone exactly but differs from soloed alone,
    // so solo does change the look when the panel is not lifted.
    EXPECT_EQ (differing, 0);
    EXPECT_GT (differingFromSoloed, 0);
}

// Off, the body below the header lies under the window colour at alpha 0x73; the header keeps
// its look except for the title.
TEST_F (ModulePanelTest, VeilDimsOnlyTheBodyBelowTheHeader)
{
    // Movable, so that the grip is drawn and can be checked unchanged.
    panel.setMovable (true);
    const auto on = snapshot();
    host.parameter ("compressorOn").setValueNotifyingHost (0.0f);
    const auto off = snapshot();
    const auto veil = qvl::style::colours::window.withAlpha ((juce::uint8) 0x73);

    // Rows 45, 120 and 190 lie below the 40-pixel header; each off pixel must be the on pixel with
    // the veil drawn over it, within 2.
    for (const auto& p : { juce::Point<int> { 150, 45 }, juce::Point<int> { 20, 120 }, juce::Point<int> { 280, 190 } })
        EXPECT_TRUE (uitest::hasColourAt (off, p.x, p.y, on.getPixelAt (p.x, p.y).overlaidWith (veil), 2)) << p.toString();

    // The grip, the header's own fill and its rule stay as they were.
    for (const auto& p : { juce::Point<int> { 13, 20 }, juce::Point<int> { 14, 20 }, juce::Point<int> { 30, 10 },
                           juce::Point<int> { 150, 39 } })
        EXPECT_EQ (off.getPixelAt (p.x, p.y), on.getPixelAt (p.x, p.y)) << p.toString();
}

// The shadow image shows only beside the body: in the side area and at its rounded corners.
// Growing the panel or moving the side area must redraw it, not stretch or keep the old one.
TEST_F (ModulePanelTest, ShadowFollowsHeightAndSideArea)
{
    panel.setSize (400, 120);
    panel.setSideArea (154);
    // The first snapshot draws a shadow for the 120-high panel; the checks below fail if that
    // image were reused or stretched.
    snapshot();

    panel.setSize (400, 240);
    auto image = snapshot();
    const auto alphaAt = [&image] (int x, int y) { return (int) image.getPixelAt (x, y).getAlpha(); };

    // The body is 400 - 154 = 246 wide, so x = 248 is two pixels past its right edge, and y = 200
    // is beyond the old height of 120.
    EXPECT_GT (alphaAt (248, 200), 20) << "beside the body, below the old height";
    EXPECT_GT (alphaAt (248, 60), 20) << "beside the body, within the old height";
    EXPECT_EQ (alphaAt (300, 200), 0) << "far from the body";

    // A side area of 250 leaves a 150-wide body, so the shadow moves to x = 152 and its old place
    // at 200 must clear.
    panel.setSideArea (250);
    image = snapshot();
    EXPECT_GT (alphaAt (152, 120), 20) << "beside the narrower body";
    EXPECT_EQ (alphaAt (200, 120), 0) << "where the wider body's shadow was";
}

// A title narrowing step by step walks down the one-line sizes, then the two-line sizes, first
// word above the rest, and never back up.
TEST (ModulePanelTitle, LongTwoWordNameStepsDownTheLadder)
{
    // The one-line sizes fall in steps of 0.58; the two-line ladder starts at 12.76, below the
    // first two one-line sizes.
    const juce::String title ("COMPRESSOR SIDECHAIN");
    const std::vector<float> oneLine { 13.92f, 13.34f, 12.76f, 12.18f };
    const std::vector<float> twoLines { 12.76f, 12.18f, 11.60f, 11.02f, 10.44f, 9.86f, 9.28f };
    // The line height for each two-line size, by the same index.
    const std::vector<int> lineHeights { 16, 15, 14, 14, 13, 12, 12 };

    std::vector<std::pair<bool, float>> steps;

    // Narrowing one pixel at a time from 220 to 0 and keeping only changes of (path, size) records
    // the ladder as it was walked; a size revisited would appear twice and break the final
    // comparison.
    for (int width = 220; width >= 0; --width)
    {
        const auto fit = ModulePanel::fitTitle (title, width);

        if (steps.empty() || steps.back() != std::pair { fit.twoLinePath, fit.fontSize })
            steps.emplace_back (fit.twoLinePath, fit.fontSize);

        if (fit.twoLinePath)
        {
            EXPECT_EQ (fit.line1, "COMPRESSOR") << width;
            EXPECT_EQ (fit.line2, "SIDECHAIN") << width;
            const auto size = std::find (twoLines.begin(), twoLines.end(), fit.fontSize);
            ASSERT_NE (size, twoLines.end()) << width;
            EXPECT_EQ (fit.lineHeight, lineHeights[(size_t) (size - twoLines.begin())]) << width;
        }
    }

    std::vector<std::pair<bool, float>> ladder;

    for (auto size : oneLine)
        ladder.emplace_back (false, size);

    for (auto size : twoLines)
        ladder.emplace_back (true, size);

    ASSERT_EQ (steps, ladder);
}

// The fit is judged by the title's width in the panel's title font, measured here with the font
// itself rather than the glyph layout the panel uses.
TEST (ModulePanelTitle, ChosenSizeFitsAndTheNextLargerDoesNot)
{
    const auto width = [] (const juce::String& text, float size) {
        // Width in pixels of text in the title font at the given size, with 0.1 extra kerning.
        return qvl::style::fonts::printed (size, 2).withExtraKerningFactor (0.1f).getStringWidthFloat (text);
    };

    const juce::String title ("COMPRESSOR SIDECHAIN");

    for (const int w : { 200, 170, 150, 140, 100, 80, 75, 70, 65 })
    {
        const auto fit = ModulePanel::fitTitle (title, w);

        if (! fit.twoLinePath)
        {
            // The one-pixel slack covers the difference between this measure and the panel's glyph
            // layout.
            EXPECT_LE (width (title, fit.fontSize), (float) w + 1.0f) << w;
        }
        else if (fit.fontSize > 9.28f)
        {
            EXPECT_LE (width ("COMPRESSOR", fit.fontSize), (float) w + 1.0f) << w;
        }

        // The title is split only if it would not fit on one line even at 12.18, the smallest
        // one-line size, with a pixel to spare.
        EXPECT_FALSE (fit.twoLinePath && width (title, 12.18f) < (float) w - 1.0f) << w;
    }
}

TEST (ModulePanelTitle, OneWordAndEmptyArea)
{
    // A single word has nothing to split, yet still takes the two-line path at the last size,
    // 9.28, with an empty second line.
    const auto narrow = ModulePanel::fitTitle ("COMPRESSOR", 40);
    EXPECT_TRUE (narrow.twoLinePath);
    EXPECT_EQ (narrow.line1, "COMPRESSOR");
    EXPECT_TRUE (narrow.line2.isEmpty());
    EXPECT_FLOAT_EQ (narrow.fontSize, 9.28f);

    // A zero width ends on the same last size.
    const auto none = ModulePanel::fitTitle ("EQ", 0);
    EXPECT_TRUE (none.twoLinePath);
    EXPECT_FLOAT_EQ (none.fontSize, 9.28f);

    // A leading space is not taken as the split point, so the whole title stays on the first line.
    const auto leadingSpace = ModulePanel::fitTitle (" LIMITER STAGE", 30);
    EXPECT_EQ (leadingSpace.line1, " LIMITER STAGE");
    EXPECT_TRUE (leadingSpace.line2.isEmpty());
}

// Rows of ink of a title drawn white on black: one band for one line, two bands, one line height
// apart, when split; a one-line title in the two-line path sits in a box of one line height.
TEST (ModulePanelTitle, DrawnLinesAreCentredInTheArea)
{
    const auto inkRows = [] (const juce::String& title, juce::Rectangle<int> area) {
        // An RGB image cleared to black, so only the white title shows up as ink.
        juce::Image image (juce::Image::RGB, 200, 60, true);
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        ModulePanel::drawTitle (g, title, area);

        std::vector<int> bands; // alternating first and last inked rows
        bool inInk = false;

        for (int y = 0; y < image.getHeight(); ++y)
        {
            bool ink = false;

            // Brightness above 0.3 counts as ink, which ignores faint antialiased pixels.
            for (int x = 0; x < image.getWidth() && ! ink; ++x)
                ink = image.getPixelAt (x, y).getBrightness() > 0.3f;

            // Entering ink records that row; leaving ink records the row above, the last inked
            // one.
            if (ink != inInk)
                bands.push_back (ink ? y : y - 1);

            inInk = ink;
        }

        return bands;
    };

    // A 200-wide area fits the title on one line: one band, whose middle should be near 30, the
    // centre of rows 10 to 50.
    const auto oneLine = inkRows ("COMPRESSOR SIDECHAIN", { 0, 10, 200, 40 });
    ASSERT_EQ (oneLine.size(), 2u);
    EXPECT_NEAR ((oneLine[0] + oneLine[1]) / 2.0, 30.0, 4.0);

    // 70 pixels force a split: two bands whose tops lie one line height apart, with the two lines
    // together centred on 30.
    const auto twoLines = inkRows ("COMPRESSOR SIDECHAIN", { 60, 10, 70, 40 });
    ASSERT_EQ (twoLines.size(), 4u);
    const auto fit = ModulePanel::fitTitle ("COMPRESSOR SIDECHAIN", 70);
    EXPECT_NEAR (twoLines[2] - twoLines[0], fit.lineHeight, 1);
    EXPECT_NEAR ((twoLines[0] + twoLines[3]) / 2.0, 30.0, 4.0);
}
