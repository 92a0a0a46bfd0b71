/*
 * Tests where the stage-view window opens, what it saves, how it closes and when it floats. The
 * placement tests call `StageWindow::initialBounds` directly with saved bounds, editor bounds and
 * made-up display lists. The on-screen tests use `StageWindowOnScreen`, which builds a processor
 * and an `Opener` hosted in a desktop window, then drives it through `Opener::setOpen` and calls
 * `tick()` by hand. `RecordingServices` records each float request and supplies the application's
 * active and covered state. `WindowManagerStandIn` plays the window manager's part over its own X
 * connection. Saved bounds go through the settings store under the "Tarvik"/"stageView" keys that
 * `stored()` reads back.
 */
#include "stageview/StageWindow.h"

#include "kit/WindowSettings.h"

#include "GuiHarness.h"
#include "RecordingServices.h"
#include "support/TestProcessor.h"

#include <X11/Xlib.h>


// The stage-view window: where it opens, what it remembers, how it closes and floats. Placement is
// a pure function of the saved bounds, the editor and the displays; the rest runs real windows.
namespace
{
using Bounds = juce::Rectangle<int>;
using StageDisplay = StageWindow::Display;

// Builds a display with fields in aggregate order: total area, user area, then whether it is the
// main display.
StageDisplay display (Bounds total, Bounds user, bool isMain = false)
{
    return { total, user, isMain };
}

// One large main screen with its top 25 px kept out of the user area.
const std::vector<StageDisplay> wide { display ({ 0, 0, 2560, 1440 }, { 0, 25, 2560, 1415 }, true) };
const std::vector<StageDisplay> fullHd { display ({ 0, 0, 1920, 1080 }, { 0, 25, 1920, 1055 }, true) };
// The second screen sits to the right at x 1920, and its user area loses 40 px at the bottom (1440
// − 1400).
const std::vector<StageDisplay> twoScreens { display ({ 0, 0, 1920, 1080 }, { 0, 25, 1920, 1055 }, true),
                                        display ({ 1920, 0, 2560, 1440 }, { 1920, 0, 2560, 1400 }) };
} // namespace

TEST (StagePlacement, DefaultPlaceBesideOverOrCentred)
{
    struct Case
    {
        const char* what;
        Bounds editor;
        std::vector<StageDisplay> displays;
        Bounds expected;
    };

    // Worked numbers: "beside" puts the left edge 12 px past the editor's right edge (100 + 1000 +
    // 12 = 1112). Centring on fullHd gives x = (1920 − 1090) / 2 = 415 and y = 25 + (1055 − 540) /
    // 2 = 282.5, truncated to 282. When the user area is smaller than 1090 × 540, the window takes
    // the user area itself.
    const std::vector<Case> cases {
        { "beside, tops aligned", { 100, 80, 1000, 700 }, wide, { 1112, 80, 1090, 540 } },
        { "over the lower right", { 100, 80, 1488, 800 }, fullHd, { 558, 480, 1090, 540 } },
        { "over, held inside the screen", { 100, 700, 1488, 800 }, fullHd, { 558, 540, 1090, 540 } },
        { "over, held off the left edge", { -600, 100, 1500, 600 }, fullHd, { 0, 400, 1090, 540 } },
        { "centred without an editor", {}, fullHd, { 415, 282, 1090, 540 } },
        { "centred on the main display", {}, { twoScreens[1], twoScreens[0] }, { 415, 282, 1090, 540 } },
        { "beside on the editor's display", { 2000, 100, 1000, 600 }, twoScreens, { 3012, 100, 1090, 540 } },
        { "a small user area's size", { 50, 50, 600, 300 }, { display ({ 0, 0, 1000, 500 }, { 0, 0, 1000, 480 }, true) }, { 0, 0, 1000, 480 } },
        { "no display at all", {}, {}, { 175, 180, 1090, 540 } },
    };

    // Every case passes empty saved bounds, so only the default placement is exercised.
    for (const auto& c : cases)
        EXPECT_EQ (StageWindow::initialBounds ({}, c.editor, c.displays), c.expected) << c.what;
}

TEST (StagePlacement, SavedBoundsAreUsedOnlyWhenTheirTitleStripIsOnAScreen)
{
    const Bounds editor { 100, 80, 1000, 700 };
    // Computed with the same editor and displays, so a rejected saved rectangle must come back
    // exactly as the default place.
    const auto fallback = StageWindow::initialBounds ({}, editor, twoScreens);

    struct Case
    {
        const char* what;
        Bounds saved, expected;
    };

    // The labels put the first screen's user area at y 25. A top at 0 leaves 5 px of the title
    // strip inside it, while a top at −5 only touches it, and touching is not enough. A size of
    // zero or less is rejected outright. A size under the minimum is raised to 640 × 400 with its
    // position kept.
    const std::vector<Case> cases {
        { "on screen", { 300, 200, 900, 500 }, { 300, 200, 900, 500 } },
        { "on the second screen", { 2500, 300, 1200, 700 }, { 2500, 300, 1200, 700 } },
        { "reaching below the screen, top showing", { 300, 900, 900, 500 }, { 300, 900, 900, 500 } },
        { "title strip 5 px into the user area", { 300, 0, 900, 500 }, { 300, 0, 900, 500 } },
        { "title strip only touching the user area", { 300, -5, 900, 500 }, fallback },
        { "top 40 px above the user area", { 300, -15, 900, 500 }, fallback },
        { "entirely beside every screen", { -2000, 200, 900, 500 }, fallback },
        { "no width", { 300, 200, 0, 500 }, fallback },
        { "negative height", { 300, 200, 900, -500 }, fallback },
        // A corrupt or hand-edited size never makes a window larger than the screen holding most of it.
        { "huge", { 2000, 0, 100000, 100000 }, { 2000, 0, 2560, 1400 } },
        { "below the limits", { 300, 200, 10, 10 }, { 300, 200, 640, 400 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (StageWindow::initialBounds (c.saved, editor, twoScreens), c.expected) << c.what;

    // With one screen, the oversized size shrinks to the user area's 1920 × 1055 and the top-left
    // is kept, even though the bottom then reaches 1085.
    EXPECT_EQ (StageWindow::initialBounds ({ 0, 30, 100000, 100000 }, editor, fullHd), (Bounds { 0, 30, 1920, 1055 }));
}

namespace
{
// The editor's stand-in: a top-level window that owns the stage window, as the editor content does.
class Opener : public juce::Component
{
public:
    // Keeps a reference only, so the processor must outlive the opener.
    explicit Opener (VoiceProcessor& p) : processor (p) {}

    void setOpen (bool open)
    {
        // `setOpen` takes the owning pointer by reference, so `StageWindow` itself creates or
        // destroys the window held here. The callback mirrors the STAGE button's state into
        // `buttonOn`.
        StageWindow::setOpen (stageWindow, open, processor, *this, lookAndFeel, [this] (bool on) { buttonOn = on; });
    }

    VoiceProcessor& processor;
    qvl::LookAndFeel lookAndFeel;
    // Null while the stage view is closed.
    std::unique_ptr<StageWindow> stageWindow;
    bool buttonOn = false;
};

// Speaks to the X server as a window manager would, on a connection of its own.
class WindowManagerStandIn
{
public:
    // Opens the display named by the environment. The pointer can be null, which the destructor
    // allows for.
    WindowManagerStandIn() : display (XOpenDisplay (nullptr)) {}
    ~WindowManagerStandIn()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    // The user clicked the window's close button.
    void close (juce::Component& window)
    {
        // A WM_PROTOCOLS client message with WM_DELETE_WINDOW as its first datum is the ICCCM
        // close request. XSync flushes it, so JUCE's own connection receives it.
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = handleOf (window);
        event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent (display, handleOf (window), False, NoEventMask, &event);
        XSync (display, False);
    }

    // The window is iconified (or back).
    void setMinimised (juce::Component& window, bool minimised)
    {
        const auto state = XInternAtom (display, "WM_STATE", False);
        // ICCCM WM_STATE values: 3 is IconicState and 1 is NormalState. The second value (no icon
        // window) is 0.
        long values[] { minimised ? 3L : 1L, 0L };
        XChangeProperty (display, handleOf (window), state, state, 32, PropModeReplace, (unsigned char*) values, 2);
        XSync (display, False);
    }

    ::Display* display;

private:
    // Needs a peer, so the component must already be on the desktop.
    static ::Window handleOf (juce::Component& window) { return (::Window) window.getPeer()->getNativeHandle(); }
};

class StageWindowOnScreen : public ::testing::Test
{
protected:
    // The processor already exists from its member initialiser. The opener stands in for the
    // editor content inside a small desktop window.
    void SetUp() override
    {
        opener = std::make_unique<Opener> (*processor);
        editorWindow = std::make_unique<uitest::DesktopWindow> (*opener, Bounds (20, 20, 300, 200));
    }

    void TearDown() override
    {
        // Closes the stage window first, so its close path runs while the opener and processor
        // still exist.
        if (opener != nullptr)
            opener->setOpen (false);

        // The desktop window holds the opener, so it goes before the opener.
        editorWindow.reset();
        opener.reset();
    }

    // Reads back the bounds the window last saved, from the same keys that `saveBounds` writes.
    static Bounds stored() { return pelk::settings::boundsFor ("Tarvik", "stageView"); }

    StageWindow& window() { return *opener->stageWindow; }

    // Declared first, so it is built before and destroyed after every window below.
    uitest::RecordingServices services;
    std::unique_ptr<VoiceProcessor> processor = makeProcessor (Builds::application, 48000.0, 512);
    std::unique_ptr<Opener> opener;
    std::unique_ptr<uitest::DesktopWindow> editorWindow;
};
} // namespace

TEST_F (StageWindowOnScreen, OpensAtItsDefaultPlaceFloatingAndFeedsTheRingsUntilClosed)
{
    opener->setOpen (true);
    ASSERT_NE (opener->stageWindow, nullptr);

    auto& w = window();
    EXPECT_TRUE (opener->buttonOn);
    EXPECT_TRUE (w.isOnDesktop());
    EXPECT_TRUE (w.isVisible());
    EXPECT_EQ (w.getName(), juce::String::fromUTF8 ("Tarvik \xc2\xb7 Stage View"));
    EXPECT_EQ (w.getBounds(), StageWindow::initialBounds ({}, opener->getScreenBounds(), StageWindow::currentDisplays()));
    EXPECT_EQ (w.content.getBounds(), w.getLocalBounds());
    EXPECT_EQ (w.content.graph.getBounds(), w.content.graphArea);
    // Takes no key presses and shows a close button but neither a minimise nor a maximise button.
    EXPECT_NE (w.getDesktopWindowStyleFlags() & juce::ComponentPeer::windowIgnoresKeyPresses, 0);
    EXPECT_NE (w.getDesktopWindowStyleFlags() & juce::ComponentPeer::windowHasCloseButton, 0);
    EXPECT_EQ (w.getDesktopWindowStyleFlags() & (juce::ComponentPeer::windowHasMinimiseButton | juce::ComponentPeer::windowHasMaximiseButton), 0);
    EXPECT_FALSE (w.getWantsKeyboardFocus());
    EXPECT_TRUE (w.isUsingNativeTitleBar());
    EXPECT_EQ (w.editorWindow.getComponent(), opener.get());
    EXPECT_EQ (&w.getLookAndFeel(), &opener->lookAndFeel);
    ASSERT_FALSE (services.floated.empty());
    // Opening asks once to float this window.
    EXPECT_EQ (services.floated.back(), (std::pair<juce::Component*, bool> (&w, true)));

    // The processor's flag is what makes it feed the view's rings.
    EXPECT_TRUE (processor->stageViewOpen.load());

    // The display frames run while it is on screen: a sample rate and a frame move the fades on.
    EXPECT_TRUE (waitUntil ([&w] { return w.content.lastFrameMs > 0.0; }));

    // Closing saves the current bounds, as `stored()` then shows.
    const auto bounds = w.getBounds();
    opener->setOpen (false);
    EXPECT_EQ (opener->stageWindow, nullptr);
    EXPECT_FALSE (opener->buttonOn);
    EXPECT_FALSE (processor->stageViewOpen.load());
    EXPECT_EQ (stored(), bounds);
}

TEST_F (StageWindowOnScreen, SavesItsBoundsOnceOnTheSecondTickAfterTheLastMove)
{
    opener->setOpen (true);
    auto& w = window();

    // Opening placed it, which counts as a move: let that save happen.
    while (w.boundsSaveCountdown > 0)
        w.tick();

    // The save after opening wrote the placed bounds.
    const auto first = stored();
    EXPECT_EQ (first, w.getBounds());

    // Two moves before any tick: each move restarts the countdown, so the save still takes exactly
    // two ticks from here.
    w.setBounds (w.getBounds().translated (7, 5));
    w.setBounds (w.getBounds().translated (3, 1));
    w.tick();
    EXPECT_EQ (stored(), first);
    w.tick();
    EXPECT_EQ (stored(), w.getBounds());
    EXPECT_EQ (w.boundsSaveCountdown, 0);

    // Nothing moved since: later ticks leave the file alone.
    const auto saved = stored();
    // Writes different bounds behind the window's back, to show that ticks with no pending move do
    // not write.
    pelk::settings::saveBounds ("Tarvik", "stageView", { 1, 2, 700, 450 });
    w.tick();
    w.tick();
    EXPECT_EQ (stored(), (Bounds { 1, 2, 700, 450 }));
    EXPECT_NE (saved, stored());

    // A resize counts as a move.
    w.setSize (w.getWidth() + 20, w.getHeight());
    // After the resize, the first tick does not save and the second does.
    w.tick();
    w.tick();
    EXPECT_EQ (stored(), w.getBounds());
}

TEST_F (StageWindowOnScreen, SavesNothingWhileMinimised)
{
    opener->setOpen (true);
    auto& w = window();

    while (w.boundsSaveCountdown > 0)
        w.tick();

    const auto before = stored();
    // Marks the window iconic through WM_STATE, then waits for JUCE to report it minimised.
    WindowManagerStandIn windowManager;
    windowManager.setMinimised (w, true);
    ASSERT_TRUE (waitUntil ([&w] { return w.isMinimised(); }));

    w.setBounds (w.getBounds().translated (9, 9));
    w.tick();
    w.tick();
    w.tick();
    // With the window minimised, three ticks after a move save nothing.
    EXPECT_EQ (stored(), before);

    // Nor when it is destroyed minimised.
    opener->setOpen (false);
    // Destruction while minimised skips the destructor's save as well.
    EXPECT_EQ (stored(), before);
}

TEST_F (StageWindowOnScreen, StageButtonTwiceSavesThroughTheDestructor)
{
    opener->setOpen (true);
    window().setBounds (window().getBounds().translated (4, 6).withSize (700, 420));
    const auto moved = window().getBounds();

    // Closed at once, before any tick.
    opener->setOpen (false);
    EXPECT_EQ (stored(), moved);

    // It opens there next time.
    opener->setOpen (true);
    EXPECT_EQ (window().getBounds(), moved);
}

TEST_F (StageWindowOnScreen, CloseButtonHidesTheWindowThenDeletesItFromTheMessageLoop)
{
    opener->setOpen (true);
    // `SafePointer` becomes null when the window is deleted, which shows whether it has gone.
    juce::Component::SafePointer<juce::Component> first (opener->stageWindow.get());

    WindowManagerStandIn windowManager;
    windowManager.close (window());

    // Hidden first, still held, button still on; then gone.
    ASSERT_TRUE (waitUntil ([&] { return first == nullptr || ! first->isVisible(); }));
    EXPECT_TRUE (waitUntil ([&] { return opener->stageWindow == nullptr; }));
    EXPECT_EQ (first, nullptr);
    EXPECT_FALSE (opener->buttonOn);
    EXPECT_FALSE (processor->stageViewOpen.load());
}

TEST_F (StageWindowOnScreen, CloseButtonThenTheEditorDeletedDoesNothing)
{
    opener->setOpen (true);
    // Hides the window but leaves `buttonOn` set, because the close completes in a posted call.
    window().closeButtonPressed();
    EXPECT_FALSE (window().isVisible());
    EXPECT_TRUE (opener->buttonOn);

    // The editor goes before the posted call runs; it deletes the window it owns.
    editorWindow.reset();
    opener.reset();
    EXPECT_FALSE (processor->stageViewOpen.load());
    // The posted close call now runs after its window and opener are gone, and must do nothing.
    deliverMessages();
}

TEST_F (StageWindowOnScreen, ALateCloseCallLeavesANewerWindowAlone)
{
    opener->setOpen (true);
    window().closeButtonPressed();

    // STAGE pressed twice while the close was pending: off, then on again.
    opener->setOpen (false);
    opener->setOpen (true);
    // The pending call from the first window runs here and must leave the second window open.
    deliverMessages();

    ASSERT_NE (opener->stageWindow, nullptr);
    EXPECT_TRUE (window().isVisible());
    EXPECT_TRUE (opener->buttonOn);
    EXPECT_TRUE (processor->stageViewOpen.load());
}

TEST_F (StageWindowOnScreen, ReplacingAWindowKeepsTheViewUpdating)
{
    opener->setOpen (true);
    juce::Component::SafePointer<juce::Component> first (opener->stageWindow.get());

    // Opening while already open deletes the old window and makes a new one.
    opener->setOpen (true);
    EXPECT_EQ (first, nullptr);
    ASSERT_NE (opener->stageWindow, nullptr);
    EXPECT_TRUE (processor->stageViewOpen.load());

    // The new window's rings are fed.
    processor->setRateAndBufferSizeDetails (48000.0, 512);
    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    juce::MidiBuffer midi;
    processor->processBlock (block, midi);
    // The open flag makes `processBlock` push every sample of the 512-sample block into
    // `inputFifo`.
    EXPECT_EQ (processor->inputFifo.getNumReady(), 512);
}

TEST_F (StageWindowOnScreen, FloatsOnlyWhileTheApplicationIsInFront)
{
    opener->setOpen (true);
    auto& w = window();
    services.floated.clear();

    w.tick();
    // Only changes of state are passed on to the services.
    EXPECT_TRUE (services.floated.empty()) << "floats already: nothing to change";

    services.active = false;
    w.tick();
    ASSERT_EQ (services.floated.size(), 1u);
    EXPECT_EQ (services.floated.back(), (std::pair<juce::Component*, bool> (&w, false)));
    EXPECT_FALSE (w.floating);

    // Shown in a host's service window that the host, in front, covers: it floats.
    services.coveredByFrontmost = true;
    w.tick();
    EXPECT_EQ (services.floated.back(), (std::pair<juce::Component*, bool> (&w, true)));
    services.coveredByFrontmost = false;

    // Back in front while floating already: the window level is set only on a change.
    services.active = true;
    w.tick();
    w.tick();
    // Two ticks while active and already floating add no request.
    EXPECT_EQ (services.floated.size(), 2u);

    // Without the editor only the application's state counts.
    services.active = false;
    // With no editor, being covered no longer makes the window float.
    w.editorWindow = nullptr;
    services.coveredByFrontmost = true;
    w.tick();
    EXPECT_FALSE (w.floating);
}

TEST_F (StageWindowOnScreen, RestoredHugeBoundsComeBackClampedToTheScreen)
{
    pelk::settings::saveBounds ("Tarvik", "stageView", { 0, 0, 100000, 100000 });
    opener->setOpen (true);

    const auto user = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    // `jmax` allows for a minimum size larger than the user area.
    EXPECT_LE (window().getWidth(), juce::jmax (user.getWidth(), StageWindow::minimumWidth));
    EXPECT_LE (window().getHeight(), juce::jmax (user.getHeight(), StageWindow::minimumHeight));
}

TEST_F (StageWindowOnScreen, CardsFollowTheStageOrderOnTheNextTick)
{
    opener->setOpen (true);
    processor->setOrder ({ 1, 0, 4, 2, 3 });
    window().tick();
    // The five-entry order fills the middle slots unchanged, between −1 and 5 at the ends, after a
    // single tick.
    EXPECT_EQ (window().content.cards, (std::array<int, 7> { -1, 1, 0, 4, 2, 3, 5 }));
}
