/*
 * Tests the hostwindows helpers against RecordingServices, which answers the covered question as
 * told and records which windows were asked about, floated or made pop-ups. Each helper climbs
 * from a component to the top-level window on the desktop and acts on that window, or does nothing
 * when there is none. KeepClickable is driven by tick() with a ManualClock. When the window is
 * covered, it makes the component one pixel taller and restores it once deliverMessages() runs the
 * message loop, then nudges again only after 500 ms.
 */
#include "GuiHarness.h"
#include "RecordingServices.h"

#include "kit/HostWindows.h"

namespace
{
using namespace pelk;

// A host window with an editor inside it, on the desktop.
struct HostWindow
{
    HostWindow()
    {
        window.addAndMakeVisible (editor);
        editor.setBounds (10, 20, 300, 200);
    }

    // Only window goes onto the desktop, through a DesktopWindow in each test. editor's bounds are
    // what the keeper nudges.
    juce::Component window, editor;
};

TEST (HostWindows, AskThePlatformAboutTheWindowThatHoldsTheComponent)
{
    uitest::RecordingServices platform;
    HostWindow host;
    uitest::DesktopWindow shown (host.window, { 100, 100, 400, 300 });

    EXPECT_EQ (hostwindows::desktopWindowOf (host.editor), &host.window);

    platform.covered = true;
    EXPECT_TRUE (hostwindows::isCovered (host.editor));
    platform.covered = false;
    EXPECT_FALSE (hostwindows::isCovered (host.editor));
    // Both questions went to the top-level window, not to the editor that was passed in.
    EXPECT_EQ (platform.asked, (std::vector<juce::Component*> { &host.window, &host.window }));

    // Passing the editor or the window itself reaches the same window.
    hostwindows::floatAboveHost (host.editor, true);
    hostwindows::floatAboveHost (host.window, false);
    ASSERT_EQ (platform.floated.size(), 2u);
    EXPECT_EQ (platform.floated[0], std::make_pair (&host.window, true));
    EXPECT_EQ (platform.floated[1], std::make_pair (&host.window, false));

    hostwindows::makePopUp (host.editor);
    EXPECT_EQ (platform.poppedUp, (std::vector<juce::Component*> { &host.window }));
}

TEST (HostWindows, AComponentOnNoDesktopIsLeftAlone)
{
    uitest::RecordingServices platform;
    platform.covered = true;
    HostWindow host;

    // Without a DesktopWindow the window is not on the desktop, so nothing is asked or changed,
    // even with covered set.
    EXPECT_EQ (hostwindows::desktopWindowOf (host.editor), nullptr);
    EXPECT_FALSE (hostwindows::isCovered (host.editor));
    hostwindows::makePopUp (host.editor);
    hostwindows::floatAboveHost (host.editor, true);

    EXPECT_TRUE (platform.asked.empty());
    EXPECT_TRUE (platform.poppedUp.empty());
    EXPECT_TRUE (platform.floated.empty());
}

// The keeper's own timer runs too, but only this clock moves time.
struct ManualClock
{
    juce::uint32 now = 10000;
    // The lambda holds this, so the clock must outlive the keeper. Each test declares the clock
    // before the keeper, so it is destroyed after it.
    hostwindows::KeepClickable::Clock function() { return [this] { return now; }; }
};

TEST (KeepClickable, ANotCoveredEditorIsNeverNudged)
{
    uitest::RecordingServices platform;
    HostWindow host;
    uitest::DesktopWindow shown (host.window, { 100, 100, 400, 300 });
    ManualClock clock;
    hostwindows::KeepClickable keeper (host.editor, clock.function());

    // 100 ticks, 50 ms apart, over five seconds.
    for (; clock.now < 15000; clock.now += 50)
        keeper.tick();

    deliverMessages();
    EXPECT_EQ (host.editor.getBounds(), juce::Rectangle<int> (10, 20, 300, 200));
    // This shows the keeper did ask, so the unchanged bounds are its answer rather than a skipped
    // check.
    EXPECT_FALSE (platform.asked.empty());
}

// Covered: one pixel taller, back on the next turn of the message loop where the editor is by
// then; the next nudge waits 500 ms.
TEST (KeepClickable, ACoveredEditorIsNudgedAndRestoredAtMostTwiceASecond)
{
    uitest::RecordingServices platform;
    platform.covered = true;
    HostWindow host;
    uitest::DesktopWindow shown (host.window, { 100, 100, 400, 300 });
    ManualClock clock;
    hostwindows::KeepClickable keeper (host.editor, clock.function());

    keeper.tick();
    EXPECT_EQ (host.editor.getBounds(), juce::Rectangle<int> (10, 20, 300, 201));

    // The editor is moved before the restore runs. The restore keeps the new position and puts
    // back only the height.
    host.editor.setTopLeftPosition (15, 25);
    deliverMessages();
    EXPECT_EQ (host.editor.getBounds(), juce::Rectangle<int> (15, 25, 300, 200));

    // 50 ms and 499 ms after the first nudge both fall inside the gap. 10500 is exactly 500 ms
    // later and nudges.
    for (const juce::uint32 now : { 10050u, 10499u })
    {
        clock.now = now;
        keeper.tick();
        EXPECT_EQ (host.editor.getHeight(), 200) << now;
    }

    clock.now = 10500;
    keeper.tick();
    EXPECT_EQ (host.editor.getHeight(), 201);
    deliverMessages();
    EXPECT_EQ (host.editor.getHeight(), 200);
}

// The millisecond counter wraps after 49 days; the gap is measured as an unsigned difference.
TEST (KeepClickable, TheGapSurvivesTheCounterWrapping)
{
    uitest::RecordingServices platform;
    platform.covered = true;
    HostWindow host;
    uitest::DesktopWindow shown (host.window, { 100, 100, 400, 300 });
    ManualClock clock { 0xFFFFFF00u };
    hostwindows::KeepClickable keeper (host.editor, clock.function());

    keeper.tick();
    deliverMessages();
    // As unsigned 32-bit subtraction, 0x10 − 0xFFFFFF00 is 0x110 ms.
    clock.now = 0x00000010u;
    keeper.tick();
    EXPECT_EQ (host.editor.getHeight(), 200) << "only 272 ms later";
    // 0x100 − 0xFFFFFF00 is 0x200 = 512 ms, past the 500 ms gap.
    clock.now = 0x00000100u;
    keeper.tick();
    EXPECT_EQ (host.editor.getHeight(), 201);
    deliverMessages();
}

TEST (KeepClickable, ARestoreAfterTheEditorIsGoneDoesNothing)
{
    uitest::RecordingServices platform;
    platform.covered = true;
    juce::Component window;
    auto editor = std::make_unique<juce::Component>();
    window.addAndMakeVisible (*editor);
    editor->setBounds (0, 0, 100, 100);
    uitest::DesktopWindow shown (window, { 100, 100, 200, 200 });

    {
        ManualClock clock;
        hostwindows::KeepClickable keeper (*editor, clock.function());
        // The keeper is destroyed with its restore still queued.
        keeper.tick();
    }

    // Delivering that queued restore after the editor is deleted must not touch it, and the window
    // ends with no children.
    editor.reset();
    deliverMessages();
    EXPECT_EQ (window.getNumChildComponents(), 0);
}
} // namespace
