/*
 * Opens each plug-in's editor on a VoiceProcessor and checks how the stored zoom sizes the window,
 * how the zoom menu reads and writes it, the layout, the bypass link and a rendered picture. Each
 * test builds a processor with open, which prepares it and creates the editor, then reaches the
 * PartContent inside through the PartEditor. The zoom lives in the shared settings file under
 * "zoom." plus the plug-in name: tests set it before opening and read it back afterwards with
 * storedZoomText. The content keeps its unscaled size, the build's content width by 672, and the
 * editor is that size times the zoom.
 */
#include "GuiHarness.h"

#include "components/LoudnessStrip.h"
#include "components/StagePanel.h"
#include "engine/processor/VoiceProcessor.h"
#include "kit/WindowSettings.h"
#include "plugin/Builds.h"
#include "plugin/PartEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
// A processor and the editor it created, kept together so that the editor can be inspected as a
// PartEditor.
struct Opened
{
    // Declared before the editor, so members are destroyed in reverse order and the editor goes
    // before the processor that created it.
    std::unique_ptr<VoiceProcessor> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    // A reference dynamic_cast throws std::bad_cast if createEditor returned something other than
    // a PartEditor, which fails the test instead of reading a wrong type.
    PartEditor& partEditor() const { return dynamic_cast<PartEditor&> (*editor); }
    PartContent& content() const { return partEditor().getContent(); }
};

// Prepares the processor at 48 kHz with 512-sample blocks, as a host would, before asking it for
// its editor; the result is moved out, so the pair stays together.
Opened open (const BuildConstants& build)
{
    Opened opened;
    opened.processor = std::make_unique<VoiceProcessor> (build);
    opened.processor->prepareToPlay (48000.0, 512);
    opened.editor.reset (opened.processor->createEditor());
    return opened;
}

// Gives "(missing)" when the key is absent, so a test can tell "no key" apart from any stored
// text.
juce::String storedZoomText (const juce::String& pluginName)
{
    return pelk::settings::file().getValue ("zoom." + pluginName).value_or ("(missing)");
}

// One row of the zoom table: the text stored before opening, the zoom the window must open at, and
// the text that must be stored afterwards.
struct ZoomCase
{
    const char* stored;     // nullptr: no key
    // The zoom expected after clamping to 0.5..2.0, or 1.0 when the stored text is not a usable
    // number.
    double zoom;
    const char* storedAfter;
};

class PartEditorZoom : public testing::TestWithParam<ZoomCase> {};
} // namespace

// Every plug-in opens at its content width by 672 times the stored zoom, clamped to half and
// double; a zoom that is no number counts as missing. The clamped zoom is stored back.
TEST_P (PartEditorZoom, EveryPlugInOpensAtItsStoredZoom)
{
    const auto& c = GetParam();

    // Every build is checked with the same stored text, each under its own key, so no plug-in
    // reads another's zoom.
    for (const auto* build : Builds::plugins())
    {
        SCOPED_TRACE (build->pluginName);

        if (c.stored != nullptr)
            pelk::settings::file().setValue ("zoom." + juce::String (build->pluginName), c.stored);

        // Opening is what reads, clamps and writes back the zoom; nothing else in the loop touches
        // the settings.
        const auto opened = open (*build);

        // For example, with "1.5" and a content width of 308 the editor is roundToInt (462.0) =
        // 462 wide.
        EXPECT_EQ (opened.editor->getWidth(), juce::roundToInt (build->contentWidth * c.zoom));
        EXPECT_EQ (opened.editor->getHeight(), juce::roundToInt (672 * c.zoom));
        // The content is never resized by the zoom; only the editor around it is.
        EXPECT_EQ (opened.content().getWidth(), build->contentWidth);
        EXPECT_EQ (opened.content().getHeight(), 672);
        EXPECT_EQ (storedZoomText (build->pluginName), c.storedAfter);
    }
}

// "3" and "0.3" clamp to the bounds 2.0 and 0.5, and so does "-1e308", which is a finite number;
// "nan", "inf" and the overflowing "1e999" count as missing and open at 1.0. In every case the
// clamped value is what is stored back.
INSTANTIATE_TEST_SUITE_P (StoredZooms, PartEditorZoom,
                          testing::Values (ZoomCase { nullptr, 1.0, "1.0" },
                                           ZoomCase { "1.5", 1.5, "1.5" },
                                           ZoomCase { "3", 2.0, "2.0" },
                                           ZoomCase { "0.3", 0.5, "0.5" },
                                           ZoomCase { "nan", 1.0, "1.0" },
                                           ZoomCase { "inf", 1.0, "1.0" },
                                           ZoomCase { "-1e308", 0.5, "0.5" },
                                           ZoomCase { "1e999", 1.0, "1.0" }));

// "Window.settings" holding 200,000 keys of other programs (7 MB): opening reads the file once
// for the zoom and once more before storing it, and keeps every key; opening again reads nothing.
// How long it takes is the settings benchmark's to say.
TEST (PartEditor, OpensWithAHugeSettingsFileReadingItOnceAndOnceBeforeWriting)
{
    // 200,000 lines of about 36 bytes each are what push the file past 7 MB.
    constexpr int otherKeys = 200000;
    const auto path = pelk::settings::file().getFile();
    {
        juce::MemoryOutputStream text;
        text << "<PROPERTIES>\n";

        for (int i = 0; i < otherKeys; ++i)
            text << "  <VALUE name=\"k" << i << "\" val=\"1.25\"/>\n";

        text << "</PROPERTIES>\n";
        // The settings folder may not exist yet in a fresh home, so it is created before the file
        // is written.
        ASSERT_TRUE (path.getParentDirectory().createDirectory());
        ASSERT_TRUE (path.replaceWithText (text.toString()));
        ASSERT_GT (path.getSize(), 7'000'000);
    }

    // Reads are counted from here, so anything read before this test does not count.
    const auto readsBefore = pelk::settings::file().getNumberOfReads();
    const auto opened = open (Builds::eq);
    EXPECT_EQ (opened.editor->getWidth(), 308);
    // One read to find the zoom and one more just before writing "1.0" back, so that keys written
    // meanwhile are not lost.
    EXPECT_EQ (pelk::settings::file().getNumberOfReads() - readsBefore, 2);

    const auto reopened = open (Builds::eq);
    // The second editor finds the zoom already known and the value unchanged, so the file is not
    // read again.
    EXPECT_EQ (pelk::settings::file().getNumberOfReads() - readsBefore, 2);

    // A separate SettingsFile reads the file from disk, showing what the first one actually wrote.
    pelk::SettingsFile fresh (path);
    // The 200,000 other keys plus the one zoom key that was written.
    EXPECT_EQ (fresh.getAllKeys().size(), otherKeys + 1);
    EXPECT_EQ (fresh.getValue ("zoom.Tarvik EQ"), juce::String ("1.0"));
    EXPECT_EQ (fresh.getValue ("k0"), juce::String ("1.25"));
    EXPECT_EQ (fresh.getValue ("k" + juce::String (otherKeys - 1)), juce::String ("1.25"));
}

TEST (PartEditor, ZoomIsATransformTheContentKeepsItsSize)
{
    pelk::settings::file().setValue ("zoom.Tarvik EQ", "1.5");
    const auto opened = open (Builds::eq);

    // 308 × 1.5 = 462 and 672 × 1.5 = 1008.
    EXPECT_EQ (opened.editor->getWidth(), 462);
    EXPECT_EQ (opened.editor->getHeight(), 1008);
    EXPECT_EQ (opened.content().getBounds(), juce::Rectangle<int> (0, 0, 308, 672));
    // The zoom reaches the content only as a scale transform, never as a change of its bounds.
    EXPECT_EQ (opened.content().getTransform(), juce::AffineTransform::scale (1.5f));
}

TEST (PartEditor, ZoomMenuShowsSevenSizesTicksTheCurrentAndStoresTheChoice)
{
    pelk::settings::file().setValue ("zoom.Tarvik De-Esser", "1.5");
    const auto opened = open (Builds::deEsser);
    auto& content = opened.content();

    // The button shows the zoom from the first tick after the editor set its callbacks.
    EXPECT_EQ (content.getZoomButton().getButtonText(), "100%");
    // The first tick copies the stored 1.5 into the button, which reads "100%" until then.
    content.tick();
    EXPECT_EQ (content.getZoomButton().getButtonText(), "150%");

    struct Item { int id; juce::String text; bool ticked; };
    std::vector<Item> items;
    const auto menu = content.createZoomMenu();

    // Walks the top level of the menu only; every item must be enabled.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        EXPECT_TRUE (item.isEnabled);
        items.push_back ({ item.itemID, item.text, item.isTicked });
    }

    const std::vector<std::pair<int, const char*>> expected { { 50, "50%" }, { 75, "75%" }, { 90, "90%" },
                                                               { 100, "100%   (default)" }, { 125, "125%" },
                                                               { 150, "150%" }, { 200, "200%" } };
    ASSERT_EQ (items.size(), expected.size());

    for (size_t i = 0; i < items.size(); ++i)
    {
        EXPECT_EQ (items[i].id, expected[i].first);
        EXPECT_EQ (items[i].text, expected[i].second);
        // Only the item whose id equals the current zoom in percent (150 here) is ticked.
        EXPECT_EQ (items[i].ticked, items[i].id == 150);
    }

    // Choosing 75% as the menu's callback does.
    content.setZoom (75 / 100.0);
    // 159 and 504 are the build's content width and 672, each times 0.75 and rounded.
    EXPECT_EQ (opened.editor->getWidth(), 159);
    EXPECT_EQ (opened.editor->getHeight(), 504);
    EXPECT_EQ (storedZoomText ("Tarvik De-Esser"), "0.75");

    // The button text lags the zoom until the next tick, as at opening.
    content.tick();
    EXPECT_EQ (content.getZoomButton().getButtonText(), "75%");
}

TEST (PartEditor, EditorOpenFollowsTheEditor)
{
    VoiceProcessor processor (Builds::eq);
    processor.prepareToPlay (48000.0, 512);
    EXPECT_FALSE (processor.editorOpen.load());

    // Two rounds show that the flag is set again for a second editor after the first one has gone.
    for (int round = 0; round < 2; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        EXPECT_TRUE (processor.editorOpen.load());
        editor.reset();
        EXPECT_FALSE (processor.editorOpen.load());
    }
}

TEST (PartEditor, LayoutOfTheEqPlugIn)
{
    const auto opened = open (Builds::eq);
    auto& content = opened.content();

    // The stage sits 22 pixels in from each side: 308 − 2 × 22 = 264 wide.
    EXPECT_EQ (content.stageComponent().getBounds(), juce::Rectangle<int> (22, 110, 264, 512));
    EXPECT_EQ (content.getBypassButton().getBounds(), juce::Rectangle<int> (30, 640, 58, 24));
    // The zoom button's x is the content width minus 82: 308 − 82 = 226.
    EXPECT_EQ (content.getZoomButton().getBounds(), juce::Rectangle<int> (226, 640, 52, 24));
    EXPECT_EQ (content.getPresetBar().getBounds(), juce::Rectangle<int> (14, 61, 280, 28));
    // The EQ's preset bar hides its previous and next arrows.
    EXPECT_FALSE (content.getPresetBar().showArrows);
}

// The one stage component of each build, at the width its content leaves.
TEST (PartEditor, EachPlugInShowsItsOwnStageOnly)
{
    for (const auto* build : Builds::plugins())
    {
        SCOPED_TRACE (build->pluginName);
        const auto opened = open (*build);
        auto& content = opened.content();
        // Only the loudness build shows a LoudnessStrip; every other build shows a panel instead.
        const bool isLoudness = juce::String (build->stagePrefix) == "loudness";

        EXPECT_EQ (content.getPanel() == nullptr, isLoudness);
        EXPECT_EQ (content.getLoudnessStrip() != nullptr, isLoudness);
        // The same margins hold for every width: 22 on each side, hence contentWidth − 44.
        EXPECT_EQ (content.stageComponent().getBounds(), juce::Rectangle<int> (22, 110, build->contentWidth - 44, 512));
        EXPECT_EQ (content.getZoomButton().getX(), build->contentWidth - 82);
        EXPECT_EQ (content.getBypassButton().getButtonText(), "BYPASS");
    }
}

TEST (PartEditor, BypassFollowsTheParameterBothWays)
{
    const auto opened = open (Builds::limiter);
    auto& button = opened.content().getBypassButton();
    auto* bypass = opened.processor->apvts.getParameter ("bypass");
    ASSERT_NE (bypass, nullptr);

    EXPECT_FALSE (button.getToggleState());
    bypass->setValueNotifyingHost (1.0f);
    // The button follows the parameter only once queued messages have been delivered, so it is
    // checked after that.
    deliverMessages();
    EXPECT_TRUE (button.getToggleState());

    // The click goes the other way and turns the parameter off after the messages are delivered.
    button.triggerClick();
    deliverMessages();
    EXPECT_LT (bypass->getValue(), 0.5f);
}

// A look at each plug-in's editor as a user would see it.
TEST (PartEditor, Pictures)
{
    for (const auto* build : Builds::plugins())
    {
        const auto opened = open (*build);
        // One tick first, so the zoom button shows its text in the picture.
        opened.content().tick();
        const auto image = uitest::render (*opened.editor, opened.editor->getWidth(), opened.editor->getHeight());
        uitest::writePng (image, juce::String ("PartEditor.") + build->stagePrefix);
        // The bottom six rows of the rendered editor must be a single flat colour across the full
        // width.
        EXPECT_TRUE (uitest::isFlatFill (image, { 0, image.getHeight() - 6, image.getWidth(), 6 }, juce::Colour (0xff0f1012)));
    }
}
