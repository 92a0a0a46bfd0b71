#include "editor/SlimPopup.h"

#include "kit/LookAndFeel.h"
#include "panels/CompressorPanel.h"
#include "platform/Services.h"

#include "GuiHarness.h"
#include "RecordingServices.h"
#include "support/Run.h"
#include "support/Signals.h"
#include "support/TestProcessor.h"

namespace
{
using Rect = juce::Rectangle<int>;

// A stand-in for a lent stage panel.
struct Panel : juce::Component
{
    Panel() { setSize (300, 524); }
};

// Where the pop-up goes on screens of several sizes, with a 300 x 524 panel (312 x 536 with the
// shadow's room) under an editor window of 1000 x 150.
TEST (SlimPopupPlacement, AboveWhenItFitsElseOnTheRoomierSideShrunkWhenNeitherFits)
{
    const struct
    {
        const char* what;
        Rect screen, owner;
        bool above;
        float scale;
    } cases[] {
        { "room above on a large screen", { 0, 25, 1920, 1055 }, { 400, 700, 1000, 150 }, true, 1.0f },
        { "exactly enough above", { 0, 0, 1920, 1080 }, { 400, 576, 1000, 150 }, true, 1.0f },
        { "a pixel short above and less room below: shrunk above", { 0, 0, 1920, 1080 }, { 400, 575, 1000, 150 }, true, 535.0f / 536.0f },
        { "near the top: below", { 0, 25, 1440, 875 }, { 200, 60, 1000, 150 }, false, 1.0f },
        { "neither side: shrunk to the room below", { 0, 0, 1280, 800 }, { 100, 250, 1000, 150 }, false, 360.0f / 536.0f },
        { "neither side: shrunk to the room above", { 0, 0, 1024, 768 }, { 10, 400, 1000, 150 }, true, 360.0f / 536.0f },
        { "a tiny screen: never below 0.3", { 0, 0, 800, 260 }, { 0, 60, 800, 150 }, true, 0.3f },
        { "no room at all: above, unshrunk", { 0, 0, 1000, 150 }, { 0, 0, 1000, 150 }, true, 1.0f },
    };

    for (const auto& c : cases)
    {
        const auto side = Slim::Popup::chooseSide (c.owner, c.screen, 536, 1.0f);
        EXPECT_EQ (side.above, c.above) << c.what;
        EXPECT_FLOAT_EQ (side.scale, c.scale) << c.what;
    }

    // A zoomed pop-up shrinks from its zoom.
    const auto zoomed = Slim::Popup::chooseSide ({ 100, 250, 1000, 150 }, { 0, 0, 1280, 800 }, 804, 1.5f);
    EXPECT_FLOAT_EQ (zoomed.scale, 360.0f * 1.5f / 804.0f);
}

TEST (SlimPopupPlacement, CentredOnTheTileAndKeptOnTheScreen)
{
    const Rect screen { 0, 25, 1440, 875 };
    const Rect owner { 100, 600, 1000, 150 };

    const struct
    {
        const char* what;
        Rect anchor;
        bool above;
        int frameTop;
        Rect expected;
    } cases[] {
        { "above, centred on the tile", { 800, 614, 166, 122 }, true, 0, { 727, 58, 312, 536 } },
        { "below, past the frame's inset", { 800, 614, 166, 122 }, false, 22, { 727, 778, 312, 536 } },
        { "held at the screen's left", { 20, 614, 60, 122 }, true, 0, { 0, 58, 312, 536 } },
        { "held at the screen's right", { 1400, 614, 60, 122 }, true, 0, { 1128, 58, 312, 536 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (Slim::Popup::placeOnScreen (c.anchor, owner, screen, 312, 536, c.above, c.frameTop), c.expected) << c.what;

    // Never above the screen's top plus the frame's inset.
    EXPECT_EQ (Slim::Popup::placeOnScreen ({ 800, 44, 166, 122 }, { 100, 30, 1000, 150 }, screen, 312, 536, true, 4).getY(), 29);

    // A pop-up wider than the screen starts at its left.
    EXPECT_EQ (Slim::Popup::placeOnScreen ({ 800, 614, 166, 122 }, owner, { 0, 0, 200, 800 }, 312, 536, true, 0).getX(), 0);
}

TEST (SlimPopupPlacement, TheScreenIsTheDisplayUnderMostOfTheWindow)
{
    const auto display = [] (Rect total, Rect user)
    {
        juce::Displays::Display d;
        d.totalArea = total;
        d.userArea = user;
        return d;
    };

    const juce::Array<juce::Displays::Display> two { display ({ 0, 0, 1920, 1080 }, { 0, 25, 1920, 1055 }),
                                                      display ({ 1920, 0, 1280, 800 }, { 1920, 0, 1280, 760 }) };

    EXPECT_EQ (Slim::Popup::screenFor ({ 1000, 500, 1000, 150 }, two), Rect (0, 25, 1920, 1055));
    EXPECT_EQ (Slim::Popup::screenFor ({ 1800, 500, 1000, 150 }, two), Rect (1920, 0, 1280, 760));
    EXPECT_EQ (Slim::Popup::screenFor ({ 1420, 500, 1000, 150 }, two), Rect (1920, 0, 1280, 760)) << "a tie: the later";
    EXPECT_EQ (Slim::Popup::screenFor ({ 5000, 5000, 100, 100 }, two), Rect (1920, 0, 1280, 760)) << "on none: the last";
    EXPECT_EQ (Slim::Popup::screenFor ({ 5, 6, 70, 80 }, {}), Rect (5, 6, 70, 80)) << "no display at all";
}

TEST (SlimPopup, TakesThePanelInScaledAndGivesItBackUntouched)
{
    qvl::LookAndFeel lookAndFeel;
    juce::Component editor;
    Panel panel;
    editor.addAndMakeVisible (panel);
    panel.setTopLeftPosition (40, 50);

    {
        Slim::Popup popup (panel, "COMPRESSOR", 1.25f, lookAndFeel);

        EXPECT_EQ (popup.getName(), juce::String (juce::CharPointer_UTF8 ("COMPRESSOR \xc2\xb7 Tarvik")));
        EXPECT_EQ (&popup.getLookAndFeel(), &lookAndFeel);
        EXPECT_FALSE (popup.isOpaque());
        EXPECT_EQ (popup.getContent(), &panel);
        ASSERT_EQ (popup.getNumChildComponents(), 1);
        EXPECT_EQ (panel.getParentComponent(), popup.getChildComponent (0));
        EXPECT_EQ (panel.getBounds(), Rect (0, 0, 300, 524));
        EXPECT_EQ (popup.getLocalBounds(), Rect (0, 0, 375 + 12, 655 + 12));

        // The panel's corners land 6 px in from the pop-up's, scaled.
        EXPECT_EQ (popup.getLocalArea (&panel, panel.getLocalBounds()), Rect (6, 6, 375, 655));

        // A panel that changes size: the pop-up follows it when refitted.
        panel.setSize (200, 100);
        popup.refit();
        EXPECT_EQ (popup.getLocalBounds(), Rect (0, 0, 250 + 12, 125 + 12));
        panel.setSize (300, 524);
    }

    EXPECT_EQ (panel.getParentComponent(), nullptr) << "the owner puts it back where it wants";
    EXPECT_EQ (panel.getBounds(), Rect (0, 0, 300, 524));
    EXPECT_TRUE (panel.isVisible());
}

// An editor window and a panel to lend, with the platform's answers under the test's control. The
// pointer is only read: the windows are placed around or away from wherever it is (nothing else
// moves it on the program's own X server).
class SlimPopupWindow : public ::testing::Test
{
protected:
    SlimPopupWindow()
    {
        editor.setName ("editor");
        mouse = juce::Desktop::getMousePosition();
    }

    void open (Rect editorBounds, Rect anchor)
    {
        shownEditor = std::make_unique<uitest::DesktopWindow> (editor, editorBounds, 0);
        popup = std::make_unique<Slim::Popup> (panel, "EXPANDER", 1.0f, lookAndFeel);
        popup->onClose = [this] { ++closes; };
        popup->open (anchor, editor);
    }

    // The buttons the platform reports from now on, and one turn of the pop-up's timer.
    void buttons (bool left, bool right = false)
    {
        platform.buttons = { left, right };
        popup->checkPresses();
    }

    uitest::RecordingServices platform;
    qvl::LookAndFeel lookAndFeel;
    juce::Component editor;
    Panel panel;
    juce::Point<int> mouse;
    std::unique_ptr<uitest::DesktopWindow> shownEditor;
    std::unique_ptr<Slim::Popup> popup;
    int closes = 0;
};

TEST_F (SlimPopupWindow, OpensOnTheDesktopAboveTheEditorCentredOnTheTile)
{
    const auto display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    const auto screen = display->userArea;

    const Rect editorBounds { screen.getX() + 100, screen.getBottom() - 200, 1000, 150 };
    open (editorBounds, { editorBounds.getX() + 400, editorBounds.getY() + 14, 166, 122 });

    EXPECT_TRUE (popup->isOnDesktop());
    EXPECT_TRUE (popup->isVisible());
    EXPECT_TRUE (popup->isAlwaysOnTop());
    EXPECT_EQ (platform.poppedUp, std::vector<juce::Component*> { popup.get() });
    ASSERT_NE (popup->getPeer(), nullptr);
    EXPECT_NE (popup->getPeer()->getStyleFlags() & juce::ComponentPeer::windowIgnoresKeyPresses, 0);

    EXPECT_EQ (popup->getBounds(), Rect (editorBounds.getX() + 483 - 156, editorBounds.getY() - 6 - 536, 312, 536));

    // Refitted on the desktop, it keeps its bottom edge.
    const auto bottom = popup->getBottom();
    panel.setSize (300, 400);
    popup->refit();
    EXPECT_EQ (popup->getBottom(), bottom);
    EXPECT_EQ (popup->getHeight(), 412);
}

TEST_F (SlimPopupWindow, NearTheScreensTopItOpensBelowTheEditor)
{
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    const Rect editorBounds { screen.getX() + 50, screen.getY() + 20, 1000, 150 };
    open (editorBounds, { editorBounds.getX(), editorBounds.getY() + 14, 166, 122 });

    const auto frameTop = popup->frameSize().getTop();
    EXPECT_EQ (popup->getY(), editorBounds.getBottom() + frameTop + 6);
    EXPECT_EQ (popup->getX(), screen.getX()) << "centred on the first tile it would leave the screen";
}

// The press that opened the pop-up is still held at the first turns of the timer; only a new press
// outside both windows asks for the close, and never from inside the timer.
TEST_F (SlimPopupWindow, ANewPressOutsideClosesItLaterOnTheMessageThread)
{
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    // The editor at the bottom of the screen, on the side away from the pointer.
    auto editorBounds = Rect (0, screen.getBottom() - 170, 400, 150);
    editorBounds.setX (mouse.x >= screen.getCentreX() ? screen.getX() + 10 : screen.getRight() - 410);

    open (editorBounds, editorBounds.withTrimmedLeft (100).withWidth (166));
    ASSERT_FALSE (popup->getScreenBounds().contains (mouse));
    ASSERT_FALSE (editor.getScreenBounds().contains (mouse));

    buttons (true);
    buttons (true);
    deliverMessages();
    EXPECT_EQ (closes, 0) << "the opening press, held";

    buttons (false);
    buttons (false, true);
    EXPECT_EQ (closes, 0) << "not inside the timer";
    deliverMessages();
    EXPECT_EQ (closes, 1) << "a new press of the right button";

    buttons (true, true);
    deliverMessages();
    EXPECT_EQ (closes, 1) << "no new press while one is held";
}

TEST_F (SlimPopupWindow, PressesInsideThePopupOrTheEditorKeepItOpen)
{
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;

    // The editor under the pointer, the pop-up above it.
    const auto editorBounds = Rect (mouse.x - 200, mouse.y - 75, 400, 150).constrainedWithin (screen);
    open (editorBounds, editorBounds.withWidth (166).translated (100, 0));

    if (popup->getScreenBounds().contains (mouse) || ! editor.getScreenBounds().contains (mouse))
        GTEST_SKIP() << "the pointer is where the windows cannot be placed around it";

    buttons (false);
    buttons (true);
    deliverMessages();
    EXPECT_EQ (closes, 0) << "inside the editor: the editor's own watcher decides";

    // A hidden editor does not count.
    editor.setVisible (false);
    buttons (false);
    buttons (true);
    deliverMessages();
    EXPECT_EQ (closes, 1);
    editor.setVisible (true);

    // The pop-up over the pointer.
    popup->setTopLeftPosition (mouse - juce::Point<int> (20, 20));
    buttons (false);
    buttons (true);
    deliverMessages();
    EXPECT_EQ (closes, 1);
}

TEST_F (SlimPopupWindow, AsksToCloseWhenTheWindowSystemDoesAndNothingHappensOnceItIsGone)
{
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    const Rect editorBounds { screen.getX() + 50, screen.getBottom() - 200, 600, 150 };
    open (editorBounds, editorBounds.withWidth (166));

    popup->userTriedToCloseWindow();
    EXPECT_EQ (closes, 0);
    deliverMessages();
    EXPECT_EQ (closes, 1);

    popup->closeSoon();
    popup.reset();
    deliverMessages();
    EXPECT_EQ (closes, 1);
    EXPECT_EQ (panel.getParentComponent(), nullptr);
}

// The native services: the pop-up loses the title bar it was put on the desktop with.
TEST (SlimPopupNative, IsABorderlessWindowOnTopWithoutFrame)
{
    qvl::LookAndFeel lookAndFeel;
    juce::Component editor;
    Panel panel;
    uitest::DesktopWindow shownEditor (editor, { 100, 600, 600, 150 }, 0);

    Slim::Popup popup (panel, "INPUT", 1.0f, lookAndFeel);
    popup.open ({ 200, 614, 166, 122 }, editor);
    deliverMessages();

    ASSERT_NE (popup.getPeer(), nullptr);
    EXPECT_EQ (popup.getPeer()->getStyleFlags() & juce::ComponentPeer::windowHasTitleBar, 0);
    EXPECT_TRUE (popup.isAlwaysOnTop());
    EXPECT_EQ (popup.frameSize().getTop(), 0);
    EXPECT_EQ (popup.getBounds(), Rect (127, 600 - 6 - 536, 312, 536));
}

// What a person looks at: a compressor panel working on a voice, lent to a pop-up at 1x and 2x.
TEST (SlimPopupPicture, ACompressorPanelAtWork)
{
    auto processor = makeProcessor (Builds::application, 48000.0, 528);
    setPlain (*processor, "compressorThreshold", -30.0f);
    prepareAgain (*processor);

    qvl::LookAndFeel lookAndFeel;
    CompressorPanel panel (processor->apvts);
    panel.setShadowMargins (6, 0);
    panel.setBounds (0, 0, 168, 524);

    auto voice = voiceLike (samplesIn (3.0, 48000.0), 48000.0, 3);
    scale (voice, 0.8f);
    run (*processor, both (voice), 528, afterEach ([&] (int block)
    {
        if (block % 3 == 2)
            panel.refresh (processor->takeMeterReadings(), 0.033f);
    }));

    Slim::Popup popup (panel, "COMPRESSOR", 1.0f, lookAndFeel);
    EXPECT_EQ (popup.getLocalBounds(), Rect (0, 0, 180, 536));

    const auto image = popup.createComponentSnapshot (popup.getLocalBounds(), true, 1.0f);
    uitest::writePng (image, "SlimPopup");
    uitest::writePng (popup.createComponentSnapshot (popup.getLocalBounds(), true, 2.0f), "SlimPopup@2x");

    // The corners stay clear around the card's shadow; the card itself is the panel's.
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_GT (image.getPixelAt (90, 534).getAlpha(), 0) << "the shadow below the card";
}
} // namespace
