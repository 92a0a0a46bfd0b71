#include "VoiceEditorSupport.h"

#include "RecordingServices.h"
#include "kit/Fonts.h"
#include "panels/CompressorPanel.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace
{
using Rect = juce::Rectangle<int>;

// The application's editor in its slim view, in a window of its own at the bottom of the screen,
// with the platform's answers under the test's control: no mouse button is down unless a test
// says so, so only what a test does closes the pop-up.
class SlimView : public ::testing::Test
{
public:
    SlimView()
    {
        content.setView (VoiceContent::View::slim);

        const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
        window = std::make_unique<uitest::DesktopWindow> (
            *opened.editor, Rect (screen.getX() + 20, screen.getBottom() - 220, opened.editor->getWidth(), opened.editor->getHeight()), 0);
        content.tick();
    }

    ~SlimView() override { window.reset(); }

    Slim::Stage& tile (const char* switchID)
    {
        for (auto* t : content.getSlimStrip().stagesInOrder (content.getSlimStrip().laidOutOrder))
            if (juce::String (t->switchID) == switchID)
                return *t;

        throw std::runtime_error ("no tile for " + std::string (switchID));
    }

    // Presses as the window system delivers them: on a tile's title or LED, the readout's title.
    void clickTitle (const char* switchID) { voicetest::clickThroughWindow (tile (switchID), { 40, 12 }); }
    void clickLed (const char* switchID) { voicetest::clickThroughWindow (tile (switchID), { 12, 14 }); }
    void clickReadoutTitle() { voicetest::clickThroughWindow (content.getSlimStrip().readout, { 70, 15 }); }

    StagePanel& panel (const char* switchID) { return opened.panel (switchID); }

    // Whether a window of that title is on the desktop.
    static bool windowOnDesktop (const juce::String& title)
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (desktop.getComponent (i)->getName() == title)
                return true;

        return false;
    }

    static juce::String popupName (const char* title) { return title + juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 Tarvik")); }

    // The pop-up shows the stage's very panel, scaled with the editor, not movable.
    void expectOpen (const char* switchID, const char* title)
    {
        auto* popup = content.getPopup();
        ASSERT_NE (popup, nullptr) << switchID;
        EXPECT_STREQ (content.getOpenStage(), switchID);
        EXPECT_EQ (popup->getName(), popupName (title));
        EXPECT_TRUE (popup->isOnDesktop());
        EXPECT_TRUE (popup->isVisible());
        EXPECT_NE (std::find (platform.poppedUp.begin(), platform.poppedUp.end(), popup), platform.poppedUp.end());
        EXPECT_EQ (popup->getContent(), &panel (switchID));
        EXPECT_TRUE (popup->isParentOf (&panel (switchID)));
        EXPECT_TRUE (panel (switchID).isVisible());
        EXPECT_FLOAT_EQ (popup->getScale(), (float) content.getZoom());
    }

    // Closed: the panel is the content's child again, shown only in the full view, movable when
    // it is one of the five, and no tile or readout is outlined.
    void expectClosed (const char* switchID)
    {
        EXPECT_EQ (content.getPopup(), nullptr);
        EXPECT_EQ (content.getOpenStage(), nullptr);
        EXPECT_EQ (panel (switchID).getParentComponent(), &content);
        EXPECT_EQ (panel (switchID).isVisible(), content.getView() == VoiceContent::View::full);

        for (auto* t : content.getSlimStrip().stagesInOrder (content.getSlimStrip().laidOutOrder))
            EXPECT_FALSE (t->open) << t->title;

        EXPECT_FALSE (content.getSlimStrip().readout.open);
    }

    uitest::RecordingServices platform;
    voicetest::Opened opened;
    VoiceContent& content = opened.content();
    std::unique_ptr<uitest::DesktopWindow> window;
};
} // namespace

// The strip takes the whole content in the slim view, its tiles in processing order, with the
// product word ending 30 px before the column's end; the full view hides it.
TEST_F (SlimView, TheStripFillsTheContentWithTheTilesInOrder)
{
    auto& strip = content.getSlimStrip();
    EXPECT_TRUE (strip.isVisible());
    EXPECT_EQ (strip.getBounds(), Rect (0, 0, 1420, 150));

    std::map<std::string, std::pair<int, int>> row;

    for (auto* t : strip.stagesInOrder (strip.laidOutOrder))
        row[t->title] = { t->getX(), t->getWidth() };

    const std::map<std::string, std::pair<int, int>> expected {
        { "INPUT", { 266, 166 } },      { "DE-ESSER", { 438, 126 } }, { "EXPANDER", { 570, 126 } },
        { "COMPRESSOR", { 702, 178 } }, { "3-BAND EQ", { 886, 166 } }, { "LIMITER", { 1058, 126 } },
        { "OUTPUT", { 1190, 60 } },
    };
    EXPECT_EQ (row, expected);
    EXPECT_EQ (strip.readout.getBounds(), Rect (1256, 14, 150, 122));

    const auto word = pelk::fonts::brand (17.0f).withExtraKerningFactor (0.14f).getStringWidthFloat ("Tarvik");
    EXPECT_EQ (strip.nameArea, Rect (224 - (juce::roundToInt (word) + 2), 8, juce::roundToInt (word) + 2, 26));

    content.setView (VoiceContent::View::full);
    EXPECT_FALSE (strip.isVisible());
}

// A tile's title lends its panel to a pop-up and outlines the tile; the tick marks the panel; the
// same title takes it back.
TEST_F (SlimView, ATitleOpensItsPanelInAPopUpAndTheSameTitleClosesIt)
{
    clickTitle ("compressorOn");
    expectOpen ("compressorOn", "COMPRESSOR");
    EXPECT_FALSE (panel ("compressorOn").isMovable()) << "its header is no drag handle in the pop-up";
    EXPECT_TRUE (tile ("compressorOn").open);
    EXPECT_FALSE (tile ("expanderOn").open);

    content.tick();

    for (const auto* id : VoiceContent::stageSwitches())
    {
        if (juce::String (id) != "loudnessOn")
        {
            EXPECT_EQ (panel (id).isSoloed(), juce::String (id) == "compressorOn") << id;
        }
    }

    EXPECT_FALSE (content.getOutputPanel().loudness.isSoloed());

    // Above the editor's window, centred on the tile.
    ASSERT_NE (content.getPopup(), nullptr);
    const auto popup = content.getPopup()->getBounds();
    const auto anchor = tile ("compressorOn").getScreenBounds();
    EXPECT_EQ (popup.getBottom(), opened.editor->getScreenY() - 6);
    EXPECT_EQ (popup.getCentreX(), anchor.getCentreX());

    clickTitle ("compressorOn");
    expectClosed ("compressorOn");
    EXPECT_TRUE (panel ("compressorOn").isMovable());
    EXPECT_FALSE (windowOnDesktop (popupName ("COMPRESSOR")));

    content.tick();
    EXPECT_FALSE (panel ("compressorOn").isSoloed());
}

// However the pop-up ends, the panel comes back to the content, movable.
TEST_F (SlimView, EveryWayThePopUpEndsGivesThePanelBack)
{
    const struct
    {
        const char* what;
        std::function<void (SlimView&)> end;
    } endings[] {
        { "the same title", [] (SlimView& t) { t.clickTitle ("compressorOn"); } },
        { "another title, which opens its own", [] (SlimView& t)
          {
              t.clickTitle ("expanderOn");
              t.expectOpen ("expanderOn", "EXPANDER");
              t.clickTitle ("expanderOn");
          } },
        { "a press elsewhere in the editor", [] (SlimView& t)
          { voicetest::clickThroughWindow (t.content.getSlimStrip(), { 400, 139 }); } },
        { "a press on another tile's LED, which still switches it", [] (SlimView& t)
          {
              t.clickLed ("limiterOn");
              EXPECT_EQ (t.opened.processor->apvts.getRawParameterValue ("limiterOn")->load(), 0.0f);
          } },
        { "the pop-up asking (a press outside, the window system)", [] (SlimView& t)
          {
              ASSERT_NE (t.content.getPopup(), nullptr);
              t.content.getPopup()->userTriedToCloseWindow();
              EXPECT_NE (t.content.getPopup(), nullptr) << "never at once";
              EXPECT_TRUE (waitUntil ([&t] { return t.content.getPopup() == nullptr; }));
          } },
        { "a zoom change, which keeps the slim view", [] (SlimView& t)
          {
              t.content.setZoom (t.content.getZoom() * 0.8);
              t.content.tick();
              EXPECT_EQ (t.content.getView(), VoiceContent::View::slim);
          } },
        { "FULL, which shows the panel in its slot", [] (SlimView& t)
          {
              voicetest::clickThroughWindow (t.content.getFullButton(), t.content.getFullButton().getLocalBounds().getCentre());
              ASSERT_EQ (t.content.getView(), VoiceContent::View::full);
              EXPECT_EQ (t.panel ("compressorOn").getBounds(), Rect (560, 64, 168, 524));
          } },
    };

    for (const auto& ending : endings)
    {
        SCOPED_TRACE (ending.what);
        content.setView (VoiceContent::View::slim);
        setPlain (*opened.processor, "limiterOn", 1.0f);

        clickTitle ("compressorOn");
        expectOpen ("compressorOn", "COMPRESSOR");

        ending.end (*this);
        expectClosed ("compressorOn");
        expectClosed ("expanderOn");
        EXPECT_TRUE (panel ("compressorOn").isMovable());
        EXPECT_TRUE (panel ("expanderOn").isMovable());
        EXPECT_FALSE (windowOnDesktop (popupName ("COMPRESSOR")));
        EXPECT_FALSE (windowOnDesktop (popupName ("EXPANDER")));
    }
}

// Presses inside the pop-up work its panel and keep it open; the readout's title opens the output
// panel for the loudness stage and marks the loudness strip instead of the panel.
TEST_F (SlimView, PressesInsideThePopUpKeepItOpenAndTheReadoutOpensTheLoudnessStage)
{
    clickTitle ("compressorOn");
    setPlain (*opened.processor, "compressorMakeup", 0.0f);
    auto& makeup = dynamic_cast<CompressorPanel&> (panel ("compressorOn")).makeupKnob.slider;
    voicetest::clickThroughWindow (makeup, makeup.getLocalBounds().getCentre(), juce::ModifierKeys::altModifier);
    EXPECT_NE (makeup.getValue(), 0.0) << "an Alt-click puts the knob back to its default";
    expectOpen ("compressorOn", "COMPRESSOR");

    clickReadoutTitle();
    EXPECT_EQ (panel ("compressorOn").getParentComponent(), &content);
    EXPECT_TRUE (panel ("compressorOn").isMovable());
    expectOpen ("loudnessOn", "OUTPUT + LOUDNESS");
    ASSERT_TRUE (content.getSlimStrip().readout.open);
    EXPECT_EQ (content.getPopup()->getBounds().getCentreX(), content.getSlimStrip().readout.getScreenBounds().getCentreX());

    content.tick();
    EXPECT_TRUE (content.getOutputPanel().loudness.isSoloed());
    EXPECT_FALSE (content.getOutputPanel().isSoloed());

    clickTitle ("outputOn");
    expectOpen ("outputOn", "OUTPUT");
    EXPECT_FALSE (content.getSlimStrip().readout.open);
    EXPECT_TRUE (tile ("outputOn").open);

    content.tick();
    EXPECT_FALSE (content.getOutputPanel().loudness.isSoloed());
    EXPECT_TRUE (content.getOutputPanel().isSoloed());

    clickTitle ("outputOn");
    expectClosed ("outputOn");
    EXPECT_FALSE (content.getOutputPanel().isMovable()) << "OUTPUT stays fixed";
}

// A stage heard alone is marked beside the stage in the pop-up.
TEST_F (SlimView, ASoloedStageIsMarkedBesideThePopUpsStage)
{
    clickTitle ("compressorOn");
    voicetest::clickThroughWindow (tile ("limiterOn"), { 12, 14 }, juce::ModifierKeys::altModifier);
    EXPECT_EQ (content.getPopup(), nullptr) << "the LED's press closes the pop-up";

    clickTitle ("compressorOn");
    content.tick();
    EXPECT_TRUE (panel ("limiterOn").isSoloed());
    EXPECT_TRUE (panel ("compressorOn").isSoloed());
    EXPECT_FALSE (panel ("expanderOn").isSoloed());
}

// Nothing opens outside the slim view or for a switch without a panel; an open pop-up still closes.
TEST_F (SlimView, OnlyAKnownStageInTheSlimViewOpens)
{
    clickTitle ("compressorOn");
    content.toggleSlimStage ("bypass");
    expectClosed ("compressorOn");

    content.setView (VoiceContent::View::full);
    content.toggleSlimStage ("compressorOn");
    EXPECT_EQ (content.getPopup(), nullptr);
    EXPECT_EQ (panel ("compressorOn").getParentComponent(), &content);
}

// The pop-up moves with the editor's window on the next tick.
TEST_F (SlimView, ThePopUpFollowsTheWindow)
{
    clickTitle ("eqOn");
    ASSERT_NE (content.getPopup(), nullptr);
    const auto before = content.getPopup()->getBounds();

    opened.editor->setTopLeftPosition (opened.editor->getPosition() + juce::Point<int> (30, -20));
    content.tick();
    EXPECT_EQ (content.getPopup()->getBounds(), before.translated (30, -20));

    content.tick();
    EXPECT_EQ (content.getPopup()->getBounds(), before.translated (30, -20));
}

// The tick feeds the tiles, the readout and the lent panel, and slides the tiles when the order
// changes; INPUT and OUTPUT stay.
TEST_F (SlimView, TheTickFeedsTheStripAndTheLentPanelAndFollowsTheOrder)
{
    setPlain (*opened.processor, "compressorThreshold", -40.0f);
    setPlain (*opened.processor, "loudnessOn", 1.0f);
    auto& compressor = dynamic_cast<CompressorPanel&> (panel ("compressorOn"));

    const auto shownBefore = compressor.reductionMeter.bars[0];
    voicetest::playVoice (opened, 0.5);
    EXPECT_GT (tile ("compressorOn").reductionDb, 1.0f);
    EXPECT_TRUE (content.getSlimStrip().readout.lit);
    EXPECT_GT (content.getSlimStrip().readout.peakDb[0], -40.0f);
    EXPECT_EQ (compressor.reductionMeter.bars[0], shownBefore) << "a panel not on show is left alone";

    clickTitle ("compressorOn");
    voicetest::playVoice (opened, 0.5);
    EXPECT_GT (compressor.reductionMeter.bars[0], 1.0f);

    const auto input = tile ("inputOn").getBounds();
    const auto output = tile ("outputOn").getBounds();
    opened.processor->setOrder ({ 3, 0, 1, 2, 4 });
    content.tick();
    EXPECT_EQ (content.getSlimStrip().laidOutOrder, (std::array<int, 5> { 3, 0, 1, 2, 4 }));
    EXPECT_EQ (voicetest::destinationOf (tile ("eqOn")).getX(), 438);
    EXPECT_EQ (voicetest::destinationOf (tile ("deEsserOn")).getX(), 438 + 166 + 6);
    EXPECT_EQ (voicetest::destinationOf (tile ("inputOn")), input);
    EXPECT_EQ (voicetest::destinationOf (tile ("outputOn")), output);
    EXPECT_TRUE (voicetest::settle());
    EXPECT_NE (content.getPopup(), nullptr) << "an order change leaves the pop-up open";
}

// Closing the editor with a pop-up and the stage view open closes both and tells the processor last.
TEST (SlimViewClosing, TheEditorClosesWithThePopUpOpen)
{
    uitest::RecordingServices platform;
    auto processor = makeProcessor (Builds::application, 48000.0, 512);
    auto editor = std::unique_ptr<juce::AudioProcessorEditor> (processor->createEditor());
    auto& content = dynamic_cast<VoiceEditor&> (*editor).getContent();
    content.setView (VoiceContent::View::slim);
    content.setStageViewOpen (true);
    ASSERT_TRUE (content.isStageViewOpen());
    content.toggleSlimStage ("limiterOn");
    ASSERT_NE (content.getPopup(), nullptr);

    const auto windows = juce::Desktop::getInstance().getNumComponents();
    content.getPopup()->closeSoon();
    editor.reset();

    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windows - 2);
    EXPECT_FALSE (processor->editorOpen.load());
    EXPECT_FALSE (processor->stageViewOpen.load());
    deliverMessages(); // the close asked for meanwhile finds nothing to close
}
