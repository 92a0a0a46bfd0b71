/*
 * Tests the UI test harness itself. A small Fill component paints known pixels, and its rendered
 * images exercise the colour tolerance of the flat-fill check, rendering at a scale, the
 * component-tree dump, the per-test home folder and PNG output.
 */
#include "GuiHarness.h"

namespace
{
// Paints black everywhere, then the colour over area, or over the whole component when area is
// empty, so exact pixel counts are predictable.
struct Fill : juce::Component
{
    explicit Fill (juce::Colour c, juce::Rectangle<int> a = {}) : colour (c), area (a) {}

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::black);
        g.setColour (colour);
        g.fillRect (area.isEmpty() ? getLocalBounds() : area);
    }

    juce::Colour colour;
    juce::Rectangle<int> area;
};
} // namespace

TEST (Harness, FlatFillToleratesTwoPerChannelAndNoMore)
{
    Fill fill (juce::Colour (0xFF102030));
    const auto image = uitest::render (fill, 8, 6);

    // 0xFF121E32 differs from the fill by 2 in each of red, green and blue, so it is accepted.
    // 0x13 in red is 3 off and rejected. Alpha is compared too, so 0xFC is 3 off and rejected.
    EXPECT_TRUE (uitest::isFlatFill (image, image.getBounds(), juce::Colour (0xFF121E32)));
    EXPECT_FALSE (uitest::isFlatFill (image, image.getBounds(), juce::Colour (0xFF132030)));
    EXPECT_FALSE (uitest::isFlatFill (image, image.getBounds(), juce::Colour (0xFC102030)));
    // The image is 8 × 6, but this area reaches to 12 × 10, past both edges. The check is expected
    // to fail rather than test only the part inside.
    EXPECT_FALSE (uitest::isFlatFill (image, { 4, 4, 8, 8 }, juce::Colour (0xFF102030))) << "area outside the image";
}

TEST (Harness, RenderAtScaleTwoDoublesEveryPixel)
{
    Fill fill (juce::Colours::red, { 5, 5, 10, 10 });
    // At scale 2 the 30 × 20 component renders as 60 × 40, and the red square becomes (10, 10, 20,
    // 20). Exactly 400 = 20 × 20 non-black pixels means its edges are not smoothed.
    const auto image = uitest::render (fill, 30, 20, 2.0f);

    ASSERT_EQ (image.getWidth(), 60);
    ASSERT_EQ (image.getHeight(), 40);
    EXPECT_TRUE (uitest::isFlatFill (image, { 10, 10, 20, 20 }, juce::Colours::red));
    EXPECT_TRUE (uitest::isFlatFill (image, { 0, 0, 60, 10 }, juce::Colours::black));
    EXPECT_EQ (uitest::countPixelsNotMatching (image, image.getBounds(), juce::Colours::black), 400);
}

TEST (Harness, TreeDumpPrintsStateTextAndStylingProperties)
{
    juce::Component root;
    root.setName ("root");
    root.setBounds (0, 0, 200, 100);

    juce::TextButton button ("BYPASS");
    button.setName ("bypass");
    button.setBounds (10, 20, 60, 24);
    button.setToggleState (true, juce::dontSendNotification);
    button.getProperties().set ("voiceStyle", "listen");
    button.getProperties().set ("pelkArcColour", (juce::int64) 0xFF5DA8CDu);
    button.getProperties().set ("pelkHelpName", "Bypass");
    button.getProperties().set ("unrelated", 1);
    root.addAndMakeVisible (button);

    juce::Label label ("title", "Hello");
    label.setBounds (0, 50, 80, 20);
    label.setEnabled (false);
    label.getProperties().set ("pelkGlow", 0.5);
    label.getProperties().set ("pelkBipolar", true);
    root.addChildComponent (label);

    // root reads hidden because it was never made visible, and the label because it was added with
    // addChildComponent. The unrelated property is left out, and the listed properties appear in
    // the order this expected text fixes.
    EXPECT_EQ (uitest::describeTree (root),
               "juce::Component \"root\" (0 0 200 100) hidden enabled\n"
               "  juce::TextButton \"bypass\" (10 20 60 24) visible enabled toggle=on text=\"BYPASS\""
               " voiceStyle=\"listen\" pelkArcColour=0xFF5DA8CD pelkHelpName=\"Bypass\"\n"
               "  juce::Label \"title\" (0 50 80 20) hidden disabled text=\"Hello\" pelkBipolar=1 pelkGlow=0.5\n");
}

TEST (Harness, EveryTestHasAnEmptyHomeOfItsOwn)
{
    // "~" is expected to resolve to a fresh, empty directory under temp that is also reported as
    // the user's home, so tests never see the real home.
    const juce::File home ("~");
    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);

    EXPECT_TRUE (home.isAChildOf (temp)) << home.getFullPathName();
    EXPECT_TRUE (home.isDirectory());
    EXPECT_EQ (home.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles), 0);
    EXPECT_EQ (juce::File::getSpecialLocation (juce::File::userHomeDirectory), home);
}

TEST (Harness, PngLandsInTheBuildFolderAndReadsBack)
{
    Fill fill (juce::Colours::orange, { 2, 2, 12, 4 });
    const auto file = uitest::writePng (uitest::render (fill, 16, 8));

    ASSERT_TRUE (file.existsAsFile());
    // The file takes its name from the running suite and test.
    EXPECT_EQ (file.getFileName(), "Harness.PngLandsInTheBuildFolderAndReadsBack.png");
    EXPECT_TRUE (file.isAChildOf (uitest::outputFolder()));

    const auto back = juce::ImageFileFormat::loadFrom (file);
    ASSERT_TRUE (back.isValid());
    EXPECT_TRUE (uitest::isFlatFill (back, { 2, 2, 12, 4 }, juce::Colours::orange));
}
