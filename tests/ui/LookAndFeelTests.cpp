/*
 * Pins down how the qvl look-and-feel paints and configures widgets, by rendering small components
 * into images and checking pixels, fonts, colour ids and shared-cache reference counts. ButtonFace
 * and MenuItem wrap single look-and-feel draw calls over a flat ground, so each test can set exact
 * flags and read back colours at known spots. BarSlider does the same for linear sliders. The
 * parameterised ButtonBackground suite drives one face per ButtonCase row. The remaining tests
 * build their own look-and-feel and query it directly.
 */
#include "kit/Fonts.h"
#include "kit/LookAndFeel.h"
#include "kit/Palettes.h"

#include "GuiHarness.h"

namespace
{
// Every wrapper paints this first, so expected colours are the case's fill composited over it with
// overlaidWith.
const juce::Colour ground = qvl::style::colours::panel;
// Stored on each button below as its arc colour, so segment-style fills can use it in place of the
// base accent.
const juce::Colour compressor = qvl::style::colours::compressor;

// Paints the ground and then one button background through the look-and-feel with the given
// flags, so a state that JUCE's own painting never passes (down without highlight) is reachable.
struct ButtonFace : juce::Component
{
    // Owns both the look-and-feel and the button, so the flags passed here reach
    // drawButtonBackground unchanged, whatever the button's real mouse state is.
    ButtonFace (const juce::String& style, bool toggled, bool highlightedFlag, bool downFlag)
        : highlighted (highlightedFlag), down (downFlag)
    {
        // An empty style sets no property at all, which selects the plain look with translucent
        // warm-white fills.
        if (style.isNotEmpty())
            button.getProperties().set ("voiceStyle", style);

        button.getProperties().set ("pelkArcColour", (juce::int64) compressor.getARGB());
        // Sets the toggle without notification, so no listener fires while the fixture is built.
        button.setToggleState (toggled, juce::dontSendNotification);
        setLookAndFeel (&lookAndFeel);
    }

    // Detaches the look-and-feel in the body because the lookAndFeel member is destroyed only
    // after this body returns.
    ~ButtonFace() override { setLookAndFeel (nullptr); }

    // Keeps the button the size of the face, so drawButtonBackground sees the same bounds as the
    // rendered image.
    void resized() override { button.setSize (getWidth(), getHeight()); }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (ground);
        // Red is passed as the background colour, and no expected fill contains red, so the tests
        // also check that these styles ignore that argument.
        lookAndFeel.drawButtonBackground (g, button, juce::Colours::red, highlighted, down);
    }

    qvl::LookAndFeel lookAndFeel;
    juce::TextButton button;
    bool highlighted, down;
};

// One row of the background table: the style string, the three state flags and the expected
// translucent fill.
struct ButtonCase
{
    const char* style;
    bool toggled, highlighted, down;
    juce::uint32 fill; // ARGB laid over the ground at the centre
};

// gtest calls this to describe a failing parameter, so the output reads like "screen" on
// highlighted down instead of raw bytes.
void PrintTo (const ButtonCase& c, std::ostream* os)
{
    *os << "\"" << c.style << "\" " << (c.toggled ? "on" : "off") << (c.highlighted ? " highlighted" : "")
        << (c.down ? " down" : "");
}

class ButtonBackground : public ::testing::TestWithParam<ButtonCase> {};

TEST_P (ButtonBackground, CentreShowsTheStyleAndStateColour)
{
    const auto& c = GetParam();
    ButtonFace face (c.style, c.toggled, c.highlighted, c.down);
    // Renders at 60 x 30, so the 8 x 6 patch at (26, 12) below sits in the middle, well away from
    // any edge or outline.
    const auto image = uitest::render (face, 60, 30);

    // The fill is composited over the ground before comparing, so rows with alpha 0x00 expect the
    // bare ground colour.
    EXPECT_TRUE (uitest::isFlatFill (image, { 26, 12, 8, 6 }, ground.overlaidWith (juce::Colour (c.fill))));
}

// The fills of the three looks: warm white at alpha for circles, the accent or the well for
// screens (brighter by 0.08 under the mouse), the accent at 0x38/0x47 or white at 0x0F for segments.
INSTANTIATE_TEST_SUITE_P (LookAndFeel, ButtonBackground, ::testing::Values (
    ButtonCase { "", false, false, false, 0x00E9E5DC },
    ButtonCase { "", false, true, false, 0x0DE9E5DC },
    ButtonCase { "", false, false, true, 0x1AE9E5DC },
    ButtonCase { "", false, true, true, 0x1AE9E5DC },
    ButtonCase { "", true, false, false, 0x1AE9E5DC },
    ButtonCase { "", true, true, false, 0x29E9E5DC },
    ButtonCase { "", true, false, true, 0x38E9E5DC },
    ButtonCase { "", true, true, true, 0x38E9E5DC },
    ButtonCase { "screen", false, false, false, 0xFF1A1B1F },
    ButtonCase { "screen", false, true, false, 0xFF2A2B2F },
    ButtonCase { "screen", false, false, true, 0xFF1A1B1F },
    ButtonCase { "screen", false, true, true, 0xFF2A2B2F },
    ButtonCase { "screen", true, false, false, 0xFF5DA8CD },
    ButtonCase { "screen", true, true, false, 0xFF69AED0 },
    ButtonCase { "screen", true, false, true, 0xFF5DA8CD },
    ButtonCase { "screen", true, true, true, 0xFF69AED0 },
    ButtonCase { "segment", false, false, false, 0x00FFFFFF },
    ButtonCase { "segment", false, true, false, 0x0FFFFFFF },
    ButtonCase { "segment", false, false, true, 0x0FFFFFFF },
    ButtonCase { "segment", false, true, true, 0x0FFFFFFF },
    ButtonCase { "segment", true, false, false, 0x385DA8CD },
    ButtonCase { "segment", true, true, false, 0x475DA8CD },
    ButtonCase { "segment", true, false, true, 0x475DA8CD },
    ButtonCase { "segment", true, true, true, 0x475DA8CD }));

TEST (LookAndFeel, ButtonOutlinesFollowTheState)
{
    // Each case pairs the fill that must show through with the outline colour laid on top of it.
    struct Case
    {
        const char* style;
        bool toggled, highlighted;
        juce::uint32 fill;
        juce::Colour outline;
    };

    const Case cases[] = {
        { "", true, false, 0x1AE9E5DC, juce::Colour (0x8CE9E5DC) },
        { "", false, true, 0x0DE9E5DC, qvl::style::colours::muted },
        { "", false, false, 0x00E9E5DC, qvl::style::colours::panelEdge.brighter (0.35f) },
        { "screen", false, true, 0xFF2A2B2F, qvl::style::colours::muted },
        { "screen", false, false, 0xFF1A1B1F, qvl::style::colours::panelEdge.brighter (0.25f) },
    };

    // Rendered three times as large, so the 1-px outline has pixels of its own at the left edge,
    // inside the fill.
    for (const auto& c : cases)
    {
        ButtonFace face (c.style, c.toggled, c.highlighted, false);
        // At scale 3 the 60 x 30 face becomes 180 x 90, so x = 2 lies inside the first logical
        // column and y = 45 is the vertical middle.
        const auto image = uitest::render (face, 60, 30, 3.0f);
        // The order of overlays matters: ground, then the fill, then the outline, the same as the
        // painting order.
        const auto expected = ground.overlaidWith (juce::Colour (c.fill)).overlaidWith (c.outline);

        // Allows 3 per channel for blending, and streams the style and flags so a failure names
        // its case.
        EXPECT_TRUE (uitest::hasColourAt (image, 2, 45, expected, 3)) << c.style << " " << c.toggled << c.highlighted;
    }
}

TEST (LookAndFeel, SegmentButtonWithoutAPropertyColourUsesTheBaseAccent)
{
    ButtonFace face ("segment", true, false, false);
    face.button.getProperties().remove ("pelkArcColour");

    EXPECT_TRUE (uitest::isFlatFill (uitest::render (face, 60, 30), { 26, 12, 8, 6 },
                                     ground.overlaidWith (pelk::colours::accent.withAlpha ((juce::uint8) 0x38))));
}

TEST (LookAndFeel, SegmentOfWidthOrHeightUpToSixDrawsNothing)
{
    for (const auto size : { juce::Point<int> (6, 20), juce::Point<int> (7, 20), juce::Point<int> (20, 6), juce::Point<int> (20, 7) })
    {
        ButtonFace face ("segment", true, true, true);
        // Scale 2 doubles the pixels, so even a sliver of drawing would show up as non-ground
        // pixels.
        const auto image = uitest::render (face, size.x, size.y, 2.0f);

        // Tolerance 0 over the whole image: any drawn pixel at all fails the case.
        EXPECT_TRUE (uitest::isFlatFill (image, image.getBounds(), ground, 0)) << size.toString();
    }

    ButtonFace eight ("segment", true, true, true);
    const auto image = uitest::render (eight, 8, 20, 2.0f);
    // This is the positive control, so a broken renderer that draws nothing cannot pass the loop
    // above.
    EXPECT_GT (uitest::countPixelsNotMatching (image, image.getBounds(), ground, 0), 0);
}

TEST (LookAndFeel, ListenDrawsExactlyLikeSegment)
{
    for (const auto toggled : { false, true })
        for (const auto highlighted : { false, true })
        {
            ButtonFace segment ("segment", toggled, highlighted, false);
            ButtonFace listen ("listen", toggled, highlighted, false);
            segment.button.setButtonText ("LISTEN");
            listen.button.setButtonText ("LISTEN");

            // Paints the face's background and then its text, the same two steps for both styles,
            // so any difference between the images comes from the style alone.
            auto paintBoth = [] (ButtonFace& face)
            {
                // setSize triggers resized, which gives the button the same 80 x 24 bounds as the
                // image.
                face.setSize (80, 24);
                juce::Image image (juce::Image::ARGB, 80, 24, true);
                juce::Graphics g (image);
                face.paint (g);
                face.lookAndFeel.drawButtonText (g, face.button, face.highlighted, face.down);
                return image;
            };

            const auto a = paintBoth (segment), b = paintBoth (listen);
            // Makes sure the segment image has ink, so the pixel-by-pixel equality is not between
            // two blank images.
            EXPECT_GT (uitest::countPixelsNotMatching (a, a.getBounds(), ground, 0), 0);

            // ASSERT stops at the first differing pixel instead of reporting up to 1920 failures.
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 80; ++x)
                    ASSERT_EQ (a.getPixelAt (x, y), b.getPixelAt (x, y)) << toggled << highlighted << " at " << x << "," << y;
        }
}

// The ink of the text shows which font drew it: plain buttons use spaced Inter SemiBold, styled
// ones the narrower condensed face.
TEST (LookAndFeel, PlainButtonTextIsInterAndStyledButtonTextIsTheCondensedFace)
{
    const juce::String text ("BYPASS");

    // Measures the horizontal extent of text ink: the leftmost and rightmost columns that hold any
    // pixel differing from the ground by more than 8.
    const auto inkWidth = [&] (const char* style)
    {
        ButtonFace face (style, false, false, false);
        face.button.setButtonText (text);
        face.setSize (120, 28);
        juce::Image image (juce::Image::ARGB, 120, 28, true);
        juce::Graphics g (image);
        g.fillAll (ground);
        face.lookAndFeel.drawButtonText (g, face.button, false, false);

        // With no ink, these start values give a width of -1 - 120 + 1 = -120, which fails every
        // check below.
        int left = 120, right = -1;
        for (int y = 0; y < 28; ++y)
            for (int x = 0; x < 120; ++x)
                if (uitest::countPixelsNotMatching (image, { x, y, 1, 1 }, ground, 8) > 0)
                    left = std::min (left, x), right = std::max (right, x);

        return right - left + 1;
    };

    // The plain look's expected size is jmin(0.42 x 28, 12) = jmin(11.76, 12) = 11.76 px, the same
    // height used for the condensed face on the next line.
    const auto inter = pelk::fonts::sans (juce::jmin (0.42f * 28.0f, 12.0f), pelk::fonts::SemiBold).withExtraKerningFactor (0.12f);
    const auto printed = qvl::style::fonts::printed (11.76f, 2).withExtraKerningFactor (0.06f);
    // The last letter's extra kerning and the side bearings are no ink.
    EXPECT_NEAR (inkWidth (""), inter.getStringWidthFloat (text) - 0.12f * inter.getHeight(), 3.0f);
    // The condensed face has half the extra kerning (0.06 against 0.12), so its trailing
    // correction is halved as well.
    EXPECT_NEAR (inkWidth ("segment"), printed.getStringWidthFloat (text) - 0.06f * printed.getHeight(), 3.0f);
    // A gap of more than 10 px keeps the two faces apart, beyond the 3 px tolerance of each
    // estimate.
    EXPECT_GT (inkWidth ("") - inkWidth ("segment"), 10);
}

// Right after construction the qvl window colour has replaced the base one; the rest is the
// base palette.
TEST (LookAndFeel, ConstructionRegistersTheColourTable)
{
    qvl::LookAndFeel lf;

    struct Row
    {
        int id;
        juce::uint32 argb;
    };

    // Expected ARGB values of the colour ids right after construction; a failing id is printed in
    // hex.
    const Row rows[] = {
        { juce::ResizableWindow::backgroundColourId, 0xFF0F1012 },
        { juce::Label::textColourId, 0xFFE8E8EC },
        { juce::PopupMenu::backgroundColourId, 0xFF222328 },
        { juce::PopupMenu::textColourId, 0xFFE8E8EC },
        { juce::PopupMenu::highlightedBackgroundColourId, 0x409B7FE8 },
        { juce::TooltipWindow::backgroundColourId, 0xFF222328 },
        { juce::TooltipWindow::textColourId, 0xFFE8E8EC },
    };

    for (const auto& row : rows)
        EXPECT_EQ (lf.findColour (row.id).getARGB(), row.argb) << std::hex << row.id;

    // A plain base look-and-feel has a different window background, showing that qvl replaces that
    // one id.
    pelk::LookAndFeel base;
    EXPECT_EQ (base.findColour (juce::ResizableWindow::backgroundColourId).getARGB(), 0xFF1B1C20u);

    // The false argument keeps the window off the desktop; its background colour is read through
    // whatever look-and-feel it is given.
    juce::ResizableWindow window ("window", false);
    window.setLookAndFeel (&lf);
    EXPECT_EQ (window.getBackgroundColour().getARGB(), 0xFF0F1012u);
    // Detaches the window from lf before either goes out of scope.
    window.setLookAndFeel (nullptr);
}

TEST (LookAndFeel, DefaultSansSerifIsInterRegular)
{
    qvl::LookAndFeel lf;
    // A Font built from a height alone asks for the default sans-serif face, which this
    // look-and-feel maps to its own typeface.
    const auto typeface = lf.getTypefaceForFont (juce::Font (14.0f));

    ASSERT_NE (typeface, nullptr);
    // Compares pointers, so the same shared embedded typeface must be returned, not merely one
    // with a matching name.
    EXPECT_EQ (typeface.get(), pelk::fonts::sansTypeface (pelk::fonts::Regular).get());
}

// Menus, alerts and text buttons get the embedded faces even when the look-and-feel is only a
// component's, not JUCE's default one.
TEST (LookAndFeel, MenuAlertAndButtonFontsAreTheEmbeddedFaces)
{
    qvl::LookAndFeel lf;
    juce::TextButton button;

    struct Row
    {
        const char* what;
        juce::Font font;
        const char* style;
        float height;
    };

    // Each row names the getter, the Inter style it must use and its height; the two button
    // heights show that the text button font size depends on the button's height.
    const Row rows[] = {
        { "menu", lf.getPopupMenuFont(), "Regular", 17.0f },
        { "alert title", lf.getAlertWindowTitleFont(), "Bold", 18.0f },
        { "alert message", lf.getAlertWindowMessageFont(), "Regular", 16.0f },
        { "alert", lf.getAlertWindowFont(), "Regular", 14.0f },
        { "button 20 high", lf.getTextButtonFont (button, 20), "Regular", 12.0f },
        { "button 40 high", lf.getTextButtonFont (button, 40), "Regular", 16.0f },
    };

    for (const auto& row : rows)
    {
        // getTypefacePtr resolves the font to the real typeface, so a font that only names Inter
        // but falls back to a system face fails here.
        EXPECT_EQ (row.font.getTypefacePtr()->getName(), "Inter") << row.what;
        EXPECT_EQ (row.font.getTypefacePtr()->getStyle(), row.style) << row.what;
        EXPECT_FLOAT_EQ (row.font.getHeight(), row.height) << row.what;
    }
}

TEST (LookAndFeel, EveryInstanceHoldsTheOneShadowCache)
{
    // Holding its own pointer keeps the cache alive throughout and lets the test read the count; 1
    // means no other holder exists at the start.
    juce::SharedResourcePointer<qvl::ShadowCache> probe;
    EXPECT_EQ (probe.getReferenceCount(), 1);

    auto first = std::make_unique<qvl::LookAndFeel>();
    auto second = std::make_unique<qvl::LookAndFeel>();
    // Each look-and-feel adds exactly one reference, giving 1 + 2 = 3.
    EXPECT_EQ (probe.getReferenceCount(), 3);

    first.reset();
    EXPECT_EQ (probe.getReferenceCount(), 2) << "one editor closing leaves the cache to the other";
    second.reset();
    EXPECT_EQ (probe.getReferenceCount(), 1);
}

TEST (LookAndFeel, ClosingEveryEditorFreesTheMasks)
{
    {
        qvl::LookAndFeel lf;
        juce::Image image (juce::Image::ARGB, 40, 40, true);
        juce::Graphics g (image);
        juce::Path dot;
        dot.addEllipse (10, 10, 20, 20);
        // Drawing one shadow with radius 4 and zero offset must leave exactly one cached mask.
        qvl::drawShadowForPath (g, juce::DropShadow (juce::Colours::black, 4, {}), dot);

        // The temporary pointer and lf both hold the cache here, so the entry is still present.
        EXPECT_EQ (juce::SharedResourcePointer<qvl::ShadowCache>()->getEntries().size(), 1u);
    }

    // Once lf and the temporary are gone the count reaches zero and the cache is deleted, so this
    // fresh pointer sees a new, empty cache.
    EXPECT_TRUE (juce::SharedResourcePointer<qvl::ShadowCache>()->getEntries().empty());
}

TEST (LookAndFeel, PopupMenuBackgroundIsThePanelWithALighterEdge)
{
    qvl::LookAndFeel lf;
    juce::Image image (juce::Image::ARGB, 50, 40, true);
    {
        juce::Graphics g (image);
        lf.drawPopupMenuBackground (g, 50, 40);
    }

    // The interior inset by one pixel is plain panel, and the next two checks show that the top
    // row and the right column are the lighter edge, all with tolerance 0.
    EXPECT_TRUE (uitest::isFlatFill (image, { 1, 1, 48, 38 }, qvl::style::colours::panel, 0));
    EXPECT_TRUE (uitest::isFlatFill (image, { 0, 0, 50, 1 }, qvl::style::colours::panelEdge.brighter (0.35f), 0));
    EXPECT_TRUE (uitest::isFlatFill (image, { 49, 0, 1, 40 }, qvl::style::colours::panelEdge.brighter (0.35f), 0));
}

struct MenuItem : juce::Component
{
    bool active = true, highlighted = false, ticked = false, subMenu = false;
    juce::String text;

    void paint (juce::Graphics& g) override
    {
        g.fillAll (ground);
        // Not a separator, with an empty shortcut, no icon and no text-colour override, so only
        // the four flags and the text vary.
        lf.drawPopupMenuItem (g, getLocalBounds(), false, active, highlighted, ticked, subMenu, text, {}, nullptr, nullptr);
    }

    qvl::LookAndFeel lf;
};

// Widens a column band to the full image height and counts pixels more than 4 away from the
// ground; the 0 heights passed in are placeholders.
int inkIn (const juce::Image& image, juce::Rectangle<int> columns)
{
    return uitest::countPixelsNotMatching (image, columns.withHeight (image.getHeight()), ground, 4);
}

TEST (LookAndFeel, MenuItemUnderTwentyFourPixelsHasNoTickColumnAndNoText)
{
    MenuItem item;
    item.ticked = true;
    item.text = "Podcast";

    // 20 wide: the tick sits around x = 12 and the text gets no width.
    const auto narrow = uitest::render (item, 20, 24);
    // At 20 wide, ink may appear only between x 7 and 17, so the tick is drawn and the text adds
    // nothing outside it.
    EXPECT_GT (inkIn (narrow, { 7, 0, 11, 0 }), 0);
    EXPECT_EQ (inkIn (narrow, { 0, 0, 7, 0 }) + inkIn (narrow, { 18, 0, 2, 0 }), 0);

    // 120 wide: a 16-px tick column moves the tick to x = 20 and the text starts at 32.
    const auto wide = uitest::render (item, 120, 24);
    // At 120 wide, columns 0 to 14 and 26 to 30 stay blank, which places the tick and the start of
    // the text at the positions in the comment above.
    EXPECT_EQ (inkIn (wide, { 0, 0, 15, 0 }), 0);
    EXPECT_GT (inkIn (wide, { 15, 0, 11, 0 }), 0);
    EXPECT_EQ (inkIn (wide, { 26, 0, 5, 0 }), 0);
    EXPECT_GT (inkIn (wide, { 32, 0, 60, 0 }), 20);
}

// The tick takes the text colour: faint when inactive, white when highlighted, else the text
// colour. At four times the size its strokes have solid pixels.
TEST (LookAndFeel, MenuItemTickTakesTheTextColour)
{
    struct Case
    {
        bool active, highlighted;
        juce::Colour colour;
    };

    const Case cases[] = {
        { false, false, qvl::style::colours::faint },
        { false, true, qvl::style::colours::faint },
        { true, false, qvl::style::colours::text },
        { true, true, ground.overlaidWith (juce::Colour (0x14FFFFFF)).overlaidWith (juce::Colours::white) },
    };

    for (const auto& c : cases)
    {
        MenuItem item;
        item.ticked = true;
        item.active = c.active;
        item.highlighted = c.highlighted;
        const auto image = uitest::render (item, 22, 24, 4.0f);
        const juce::Rectangle<int> tick { 7 * 4, 0, 11 * 4, 96 };

        // Counts the pixels matching the colour within 3 and needs more than 20 of them, so
        // anti-aliased edges alone cannot pass.
        EXPECT_GT (tick.getWidth() * tick.getHeight() - uitest::countPixelsNotMatching (image, tick, c.colour, 3), 20)
            << c.active << c.highlighted;
    }
}

TEST (LookAndFeel, HighlightOnlyOnActiveItems)
{
    MenuItem item;
    item.highlighted = true;
    const auto image = uitest::render (item, 100, 24);
    // The highlight covers the inner patch but leaves the first 4 columns as ground, so it is
    // inset from the item's edge.
    EXPECT_TRUE (uitest::isFlatFill (image, { 6, 3, 8, 18 }, ground.overlaidWith (juce::Colour (0x14FFFFFF)), 1));
    EXPECT_TRUE (uitest::isFlatFill (image, { 0, 0, 4, 24 }, ground, 0));

    item.active = false;
    // Once inactive, the same flags leave the first 30 columns as bare ground: no highlight is
    // drawn.
    EXPECT_TRUE (uitest::isFlatFill (uitest::render (item, 100, 24), { 0, 0, 30, 24 }, ground, 0));
}

TEST (LookAndFeel, SubmenuArrowSitsFourteenFromTheRight)
{
    MenuItem item;
    item.subMenu = true;
    const auto image = uitest::render (item, 100, 24);

    // The arrow's ink lies only in columns 83 to 88 of 100, and nothing else in the item is drawn.
    EXPECT_GT (inkIn (image, { 83, 0, 6, 0 }), 0);
    EXPECT_EQ (inkIn (image, { 0, 0, 83, 0 }) + inkIn (image, { 90, 0, 10, 0 }), 0);
}

struct BarSlider : juce::Component
{
    explicit BarSlider (juce::Slider::SliderStyle style)
    {
        slider.setSliderStyle (style);
        slider.setRange (0.0, 1.0);
        slider.setValue (0.8);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (ground);
        // Passes a slider position of 0.8 times the width, matching the value of 0.8 on a 0 to 1
        // range, with the minimum at 0 and the maximum at the full width.
        lf.drawLinearSlider (g, 0, 0, getWidth(), getHeight(), 0.8f * (float) getWidth(), 0.0f, (float) getWidth(),
                             slider.getSliderStyle(), slider);
    }

    qvl::LookAndFeel lf;
    juce::Slider slider;
};

TEST (LookAndFeel, BarSliderIsAnOutlinedPillAndShowsNoBar)
{
    BarSlider bar (juce::Slider::LinearBar);
    // Gives the slider the same 80 x 20 bounds as the painted area.
    bar.slider.setSize (80, 20);
    const auto image = uitest::render (bar, 80, 20, 2.0f);

    // At scale 2 the region is the pill's interior; a flat ground there means no fill represents
    // the value.
    EXPECT_TRUE (uitest::isFlatFill (image, { 20, 4, 120, 32 }, ground, 0)) << "no bar for the value";
    // The top-centre pixel must be the outline colour over the ground, within 6 per channel.
    EXPECT_TRUE (uitest::hasColourAt (image, 80, 1, ground.overlaidWith (pelk::colours::outline), 6));

    BarSlider horizontal (juce::Slider::LinearHorizontal);
    const auto juceLook = uitest::render (horizontal, 80, 20, 2.0f);
    // The same slider in horizontal style does draw inside that region, so the bar check above is
    // not passing on a blank image.
    EXPECT_GT (uitest::countPixelsNotMatching (juceLook, { 20, 4, 120, 32 }, ground, 4), 0) << "JUCE's own track";
}

TEST (LookAndFeel, SliderTextBoxIsCentredInterWithTheBaseColours)
{
    qvl::LookAndFeel lf;
    juce::Slider slider;
    // createSliderTextBox hands back a raw pointer, so the unique_ptr takes ownership and deletes
    // the label.
    std::unique_ptr<juce::Label> label (lf.createSliderTextBox (slider));

    EXPECT_EQ (label->getFont().getTypefacePtr()->getName(), "Inter");
    EXPECT_EQ (label->getFont().getTypefacePtr()->getStyle(), "Regular");
    EXPECT_FLOAT_EQ (label->getFont().getHeight(), 13.0f);
    // Compares as Justification objects so that both sides use the same flag type.
    EXPECT_EQ (label->getJustificationType(), juce::Justification (juce::Justification::centred));

    struct Row
    {
        int id;
        juce::uint32 argb;
    };

    // Expected ARGB values the label carries for its own and its editor's colour ids; transparent
    // rows must be exactly zero.
    const Row rows[] = {
        { juce::Label::textColourId, 0xFFE8E8EC },
        { juce::Label::backgroundColourId, 0x00000000 },
        { juce::Label::outlineColourId, 0x00000000 },
        { juce::TextEditor::backgroundColourId, 0xFF222328 },
        { juce::TextEditor::textColourId, 0xFFE8E8EC },
        { juce::TextEditor::highlightColourId, 0x599B7FE8 },
        { juce::TextEditor::outlineColourId, 0x00000000 },
        { juce::TextEditor::focusedOutlineColourId, 0xFF9B7FE8 },
    };

    for (const auto& row : rows)
        EXPECT_EQ (label->findColour (row.id).getARGB(), row.argb) << std::hex << row.id;
}
} // namespace
