#include "VoiceEditorSupport.h"

#include "SyntheticMouse.h"
#include "kit/WindowSettings.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
juce::String stored (const juce::String& key)
{
    return pelk::settings::file().getValue (key).value_or ("(missing)");
}

std::optional<juce::Rectangle<int>> screenUserArea()
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->userArea;

    return std::nullopt;
}

// The zoom the editor opens at on this test's own screen, for a stored zoom.
double zoomHere (double storedZoom, juce::Point<int> size)
{
    return VoiceEditor::fittedZoom (storedZoom, size, screenUserArea());
}

const juce::Point<int> fullSize { 1488, 632 }, slimSize { 1420, 150 };

// The ids of the ticked items of a zoom menu.
std::vector<int> ticked (const juce::PopupMenu& menu)
{
    std::vector<int> ids;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().isTicked)
            ids.push_back (it.getItem().itemID);

    return ids;
}

struct FitCase
{
    double stored;
    juce::Point<int> content;
    std::optional<juce::Rectangle<int>> userArea;
    double zoom;
    juce::Point<int> size;
};
} // namespace

// The stored zoom comes down in steps until the editor fits the screen; a zoom that fits is kept,
// and the range applies with or without a screen.
TEST (VoiceEditor, FitsTheZoomToTheScreen)
{
    const FitCase cases[] {
        { 1.0, fullSize, juce::Rectangle<int> (0, 0, 1920, 1080), 1.0, { 1488, 632 } },
        { 1.25, fullSize, juce::Rectangle<int> (0, 0, 1920, 1080), 1.0, { 1488, 632 } },   // 1860 > 1824
        { 2.0, fullSize, juce::Rectangle<int> (0, 0, 1920, 1080), 1.0, { 1488, 632 } },
        { 1.0, fullSize, juce::Rectangle<int> (0, 0, 1440, 900), 0.9, { 1339, 569 } },
        { 1.0, fullSize, juce::Rectangle<int> (0, 0, 1280, 800), 0.75, { 1116, 474 } },
        { 1.0, fullSize, juce::Rectangle<int> (0, 0, 1024, 768), 0.5, { 744, 316 } },
        { 1.0, fullSize, juce::Rectangle<int> (0, 0, 700, 500), 0.5, { 744, 316 } },       // wider than the screen
        { 1.0, fullSize, juce::Rectangle<int> (0, 25, 1920, 630), 0.9, { 1339, 569 } },    // 632 > 600, 569 fits
        { 0.8, fullSize, juce::Rectangle<int> (0, 0, 1440, 900), 0.8, { 1190, 506 } },     // a stored zoom that fits
        { 0.3, fullSize, juce::Rectangle<int> (0, 0, 1920, 1080), 0.5, { 744, 316 } },
        { 1.25, slimSize, juce::Rectangle<int> (0, 0, 1920, 1080), 1.25, { 1775, 188 } },
        { 3.0, fullSize, std::nullopt, 2.0, { 2976, 1264 } },
        { 0.1, fullSize, std::nullopt, 0.5, { 744, 316 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.stored) + " on " + (c.userArea ? c.userArea->toString() : juce::String ("no screen")));
        const auto zoom = VoiceEditor::fittedZoom (c.stored, c.content, c.userArea);
        EXPECT_DOUBLE_EQ (zoom, c.zoom);
        EXPECT_EQ (juce::roundToInt (c.content.x * zoom), c.size.x);
        EXPECT_EQ (juce::roundToInt (c.content.y * zoom), c.size.y);
    }
}

// Building the editor stores nothing: neither the zoom it opened at nor the view.
TEST (VoiceEditor, OpensAtTheFittedZoomAndStoresNothing)
{
    pelk::settings::file().setValue ("zoom.Tarvik", "1.25");
    voicetest::Opened opened;

    const auto zoom = zoomHere (1.25, fullSize);
    EXPECT_EQ (opened.editor->getWidth(), juce::roundToInt (1488 * zoom));
    EXPECT_EQ (opened.editor->getHeight(), juce::roundToInt (632 * zoom));
    EXPECT_EQ (opened.content().getBounds(), juce::Rectangle<int> (0, 0, 1488, 632));
    EXPECT_EQ (opened.content().getTransform(), juce::AffineTransform::scale ((float) zoom));
    EXPECT_EQ (stored ("zoom.Tarvik"), "1.25");
    EXPECT_EQ (stored ("slimView.Tarvik"), "(missing)");
    EXPECT_EQ (stored ("zoom.Tarvik Slim"), "(missing)");

    // A stored zoom that is no number counts as missing.
    for (const auto* text : { "nan", "inf", "-inf", "big" })
    {
        SCOPED_TRACE (text);
        pelk::settings::file().setValue ("zoom.Tarvik", text);
        voicetest::Opened again;
        EXPECT_EQ (again.editor->getWidth(), juce::roundToInt (1488 * zoomHere (1.0, fullSize)));
        EXPECT_EQ (stored ("zoom.Tarvik"), text);
    }
}

// A nudge of the height alone (as the keep-clickable helper does while the window is covered)
// is no zoom change: the fitted zoom stays unstored.
TEST (VoiceEditor, AHeightNudgeStoresNoZoom)
{
    voicetest::Opened opened;
    const auto bounds = opened.editor->getBounds();

    opened.editor->setSize (bounds.getWidth(), bounds.getHeight() + 1);
    opened.editor->setSize (bounds.getWidth(), bounds.getHeight());
    EXPECT_EQ (stored ("zoom.Tarvik"), "(missing)");

    opened.editor->setSize (bounds.getWidth() + 20, bounds.getHeight());
    EXPECT_NE (stored ("zoom.Tarvik"), "(missing)");
}

// The window holding the editor may resize it from half to double size, keeping its proportions.
TEST (VoiceEditor, TheWindowMayResizeItWithinTheConstrainer)
{
    voicetest::Opened opened;
    const auto& constrainer = opened.voiceEditor().getConstrainer();

    EXPECT_TRUE (opened.editor->isResizable());
    EXPECT_EQ (opened.editor->getConstrainer(), &constrainer);
    EXPECT_DOUBLE_EQ (constrainer.getFixedAspectRatio(), 1488.0 / 632.0);
    EXPECT_EQ (juce::Rectangle<int> (constrainer.getMinimumWidth(), constrainer.getMinimumHeight(), constrainer.getMaximumWidth(),
                                     constrainer.getMaximumHeight()),
               juce::Rectangle<int> (744, 316, 2976, 1264));

    opened.content().setView (VoiceContent::View::slim);
    EXPECT_DOUBLE_EQ (constrainer.getFixedAspectRatio(), 1420.0 / 150.0);
    EXPECT_EQ (juce::Rectangle<int> (constrainer.getMinimumWidth(), constrainer.getMinimumHeight(), constrainer.getMaximumWidth(),
                                     constrainer.getMaximumHeight()),
               juce::Rectangle<int> (710, 75, 2840, 300));
}

// The menu's choice sizes the editor and is stored; a free resize is stored to two decimals, and
// only when that differs from what is stored.
TEST (VoiceEditor, ZoomMenuAndResizingStoreTheZoom)
{
    voicetest::Opened opened;
    auto& content = opened.content();

    content.setZoom (0.9);
    EXPECT_EQ (opened.editor->getBounds().getWidth(), 1339);
    EXPECT_EQ (opened.editor->getBounds().getHeight(), 569);
    EXPECT_EQ (stored ("zoom.Tarvik"), "0.9");
    EXPECT_EQ (ticked (content.createZoomMenu()), std::vector<int> { 90 });

    content.tick();
    EXPECT_EQ (content.getZoomButton().getButtonText(), "90%");

    // A free resize of the window to a zoom of 0.953 ticks nothing.
    opened.editor->setSize (1418, 602);
    EXPECT_NEAR (content.getZoom(), 0.953, 0.0005);
    EXPECT_TRUE (ticked (content.createZoomMenu()).empty());
    EXPECT_EQ (stored ("zoom.Tarvik"), "0.95");
    EXPECT_EQ (content.getTransform(), juce::AffineTransform::scale ((float) (1418.0 / 1488.0)));

    // The same zoom to two decimals writes nothing (the text as written stays).
    pelk::settings::file().setValue ("zoom.Tarvik", "0.950");
    opened.editor->setSize (1415, 601);
    EXPECT_EQ (stored ("zoom.Tarvik"), "0.950");

    // The default item gives exactly the natural size.
    content.setZoom (100 / 100.0);
    EXPECT_EQ (opened.editor->getWidth(), 1488);
    EXPECT_EQ (opened.editor->getHeight(), 632);
    EXPECT_EQ (stored ("zoom.Tarvik"), "1.0");

    // Out of range asks are kept within half and double.
    content.setZoom (5.0);
    EXPECT_EQ (opened.editor->getWidth(), 2976);
    content.setZoom (0.1);
    EXPECT_EQ (opened.editor->getWidth(), 744);
    EXPECT_EQ (stored ("zoom.Tarvik"), "0.5");
}

// Each view keeps its own zoom; the view is remembered from the first switch on.
TEST (VoiceEditor, ViewsKeepTheirOwnZoomAndTheViewIsRemembered)
{
    voicetest::Opened opened;
    auto& content = opened.content();
    content.setZoom (0.6);

    content.getSlimButton().triggerClick();
    deliverMessages();
    ASSERT_EQ (content.getView(), VoiceContent::View::slim);
    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (0, 0, 1420, 150));
    EXPECT_EQ (stored ("slimView.Tarvik"), "1");
    EXPECT_EQ (stored ("zoom.Tarvik Slim"), "(missing)");
    EXPECT_EQ (opened.editor->getWidth(), juce::roundToInt (1420 * zoomHere (1.0, slimSize)));
    EXPECT_TRUE (content.getSlimButton().getToggleState());
    EXPECT_FALSE (content.getFullButton().getToggleState());

    content.setZoom (0.5);
    EXPECT_EQ (stored ("zoom.Tarvik Slim"), "0.5");
    EXPECT_EQ (stored ("zoom.Tarvik"), "0.6");

    content.getFullButton().triggerClick();
    deliverMessages();
    ASSERT_EQ (content.getView(), VoiceContent::View::full);
    EXPECT_EQ (stored ("slimView.Tarvik"), "0");
    EXPECT_EQ (opened.editor->getWidth(), juce::roundToInt (1488 * 0.6));
    EXPECT_TRUE (content.getFullButton().getToggleState());
}

// The slim view hides the panels and the help strip, and moves the preset bar and the buttons
// into a column at the left.
TEST (VoiceEditor, TheSlimViewLaysOutItsColumn)
{
    voicetest::Opened opened;
    auto& content = opened.content();
    content.setView (VoiceContent::View::slim);

    for (const auto* id : VoiceContent::stageSwitches())
        EXPECT_FALSE (content.panelFor (id)->isVisible()) << id;

    EXPECT_FALSE (content.getInfoStrip().isVisible());
    EXPECT_EQ (content.getPresetBar().getBounds(), juce::Rectangle<int> (8, 61, 246, 28));
    EXPECT_EQ (content.getBypassButton().getBounds(), juce::Rectangle<int> (8, 116, 60, 26));
    EXPECT_EQ (content.getFullButton().getBounds(), juce::Rectangle<int> (78, 116, 42, 26));
    EXPECT_EQ (content.getSlimButton().getBounds(), juce::Rectangle<int> (120, 116, 42, 26));
    EXPECT_EQ (content.getStageButton().getBounds(), juce::Rectangle<int> (162, 116, 48, 26));
    EXPECT_EQ (content.getZoomButton().getBounds(), juce::Rectangle<int> (210, 116, 44, 26));

    content.setView (VoiceContent::View::full);

    for (const auto* id : VoiceContent::stageSwitches())
        EXPECT_TRUE (content.panelFor (id)->isVisible()) << id;

    EXPECT_TRUE (content.getInfoStrip().isVisible());
    EXPECT_EQ (content.getZoomButton().getBounds(), juce::Rectangle<int> (1412, 600, 56, 24));
}

// A stored slim view opens directly, without writing the flag.
TEST (VoiceEditor, AStoredSlimViewOpensWithoutBeingWritten)
{
    pelk::settings::file().setValue ("slimView.Tarvik", "1.0");
    pelk::settings::file().setValue ("zoom.Tarvik Slim", "1.25");
    voicetest::Opened opened;

    EXPECT_EQ (opened.content().getView(), VoiceContent::View::slim);
    EXPECT_EQ (opened.editor->getWidth(), juce::roundToInt (1420 * zoomHere (1.25, slimSize)));
    EXPECT_EQ (stored ("slimView.Tarvik"), "1.0");
    EXPECT_EQ (stored ("zoom.Tarvik Slim"), "1.25");

    // Clicking SLIM in the slim view changes nothing.
    const auto before = opened.editor->getBounds();
    opened.content().getSlimButton().triggerClick();
    deliverMessages();
    EXPECT_EQ (opened.editor->getBounds(), before);
    EXPECT_EQ (stored ("slimView.Tarvik"), "1.0");
}
