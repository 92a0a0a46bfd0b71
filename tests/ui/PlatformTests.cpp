#include "GuiHarness.h"
#include "RecordingServices.h"

#include "platform/Services.h"
#include "platform/UserFolders.h"

namespace
{
TEST (Platform, ScopedServicesPutOthersInPlaceAndBack)
{
    auto& native = platform::services();

    {
        uitest::RecordingServices recording;
        EXPECT_EQ (&platform::services(), &recording);

        {
            uitest::RecordingServices inner;
            EXPECT_EQ (&platform::services(), &inner);
        }

        EXPECT_EQ (&platform::services(), &recording);
    }

    EXPECT_EQ (&platform::services(), &native);
}

// "Show in Finder" and the Trash go through the services, where a test can record them.
TEST (Platform, RevealAndTrashReachTheServicesInPlace)
{
    uitest::RecordingServices recording;
    const juce::File folder ("~/.config/Quorvel/Tarvik/Presets");

    platform::services().revealToUser (folder);
    recording.trashWorks = false;
    EXPECT_FALSE (platform::services().moveToTrash (folder.getChildFile ("Warm.vppreset")));

    EXPECT_EQ (recording.revealed, std::vector<juce::File> { folder });
    EXPECT_EQ (recording.trashed, std::vector<juce::File> { folder.getChildFile ("Warm.vppreset") });
}

TEST (Platform, BothUserFoldersAreTheApplicationDataFolder)
{
    const juce::File config ("~/.config");

    EXPECT_EQ (platform::userFolder (platform::UserFolder::applicationSupport), config);
    EXPECT_EQ (platform::userFolder (platform::UserFolder::library), config);
    EXPECT_TRUE (config.isAChildOf (juce::File ("~")));
}

class LinuxServices : public ::testing::Test
{
protected:
    std::unique_ptr<platform::Services> native = platform::createNativeServices();
};

TEST_F (LinuxServices, NoWindowIsEverCovered)
{
    juce::Component window;
    uitest::DesktopWindow shown (window, { 50, 50, 200, 100 });

    EXPECT_FALSE (native->isCovered (window));
    EXPECT_FALSE (native->isCoveredByFrontmostApplication (window));
}

// The pop-up cannot lose a title bar it was mapped with: it becomes a new native window without
// one, floating, keeping its place.
TEST_F (LinuxServices, MakePopUpGivesAWindowWithoutTitleBarOnTop)
{
    juce::Component window;
    uitest::DesktopWindow shown (window, { 120, 80, 240, 160 }, juce::ComponentPeer::windowHasTitleBar);
    ASSERT_NE (window.getPeer(), nullptr);
    ASSERT_TRUE ((window.getPeer()->getStyleFlags() & juce::ComponentPeer::windowHasTitleBar) != 0);

    native->makePopUp (window);
    deliverMessages();

    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto flags = peer->getStyleFlags();
    EXPECT_EQ (flags & juce::ComponentPeer::windowHasTitleBar, 0);
    EXPECT_NE (flags & juce::ComponentPeer::windowIsTemporary, 0);
    EXPECT_NE (flags & juce::ComponentPeer::windowIgnoresKeyPresses, 0);
    EXPECT_TRUE (window.isAlwaysOnTop());
    EXPECT_TRUE (window.isVisible());
    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (120, 80, 240, 160));
}

TEST_F (LinuxServices, FloatAboveHostIsAlwaysOnTop)
{
    juce::Component window;
    uitest::DesktopWindow shown (window, { 50, 50, 200, 100 });

    native->floatAboveHost (window, true);
    EXPECT_TRUE (window.isAlwaysOnTop());
    native->floatAboveHost (window, false);
    EXPECT_FALSE (window.isAlwaysOnTop());
}

TEST_F (LinuxServices, ApplicationActiveIsJucesForegroundState)
{
    EXPECT_EQ (native->isApplicationActive(), juce::Process::isForegroundProcess());
}

// The pop-up closes on a press anywhere, also outside this program's windows: the buttons are
// read from the X server, so real presses through xdotool must show.
TEST_F (LinuxServices, MouseButtonsAreReadFromTheXServer)
{
    juce::Component window;
    uitest::DesktopWindow shown (window, { 50, 50, 200, 100 });
    ASSERT_TRUE (uitest::xdotool ({ "mousemove", "400", "400" }));

    const auto check = [this] (const char* press, int button, bool left, bool right)
    {
        ASSERT_TRUE (uitest::xdotool ({ press, juce::String (button) }));
        const auto buttons = native->mouseButtonsDown();
        EXPECT_EQ (buttons.left, left) << press << " " << button;
        EXPECT_EQ (buttons.right, right) << press << " " << button;

        // The presses are outside this program's windows: JUCE's own record of the buttons,
        // which its event handling trusts, stays as its events left it.
        EXPECT_FALSE (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown()) << press << " " << button;
    };

    check ("mousedown", 1, true, false);
    check ("mouseup", 1, false, false);
    check ("mousedown", 3, false, true);
    check ("mousedown", 1, true, true);
    check ("mouseup", 3, true, false);
    check ("mouseup", 1, false, false);
}

TEST_F (LinuxServices, TheMousePositionIsReadFromTheXServer)
{

    for (const auto& at : { juce::Point<int> (321, 234), juce::Point<int> (5, 600) })
    {
        ASSERT_TRUE (uitest::xdotool ({ "mousemove", juce::String (at.x), juce::String (at.y) }));
        EXPECT_EQ (native->mousePosition(), juce::Desktop::getInstance().getDisplays().physicalToLogical (at));
    }
}

// A window under the pointer that counts the presses reaching it, in the screen's bottom right
// corner, clear of the windows that tests running meanwhile show.
struct ClickTarget : juce::Component
{
    ClickTarget() : shown (*this, place(), 0) {}

    static juce::Rectangle<int> place()
    {
        const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
        return { screen.getRight() - 210, screen.getBottom() - 60, 200, 50 };
    }

    void mouseEnter (const juce::MouseEvent&) override { entered = true; }
    void mouseDown (const juce::MouseEvent&) override { ++downs; }

    // Runs the message loop until the condition holds, or for at most 3 s; whether it does. A
    // click held back in Xlib's queue waits for the next event, which an idle program never gets:
    // what "at once" means here.
    template <typename Condition>
    static bool waitFor (Condition condition)
    {
        return waitUntil (condition, 3000);
    }

    bool underThePointer()
    {
        const auto centre = juce::Desktop::getInstance().getDisplays().logicalToPhysical (place().getCentre());
        return uitest::xdotool ({ "mousemove", juce::String (centre.x), juce::String (centre.y) }) && waitFor ([this] { return entered; });
    }

    // A real click, and while it is on its way the question asked over and over, as a timer asks,
    // without running the message loop.
    template <typename Question>
    static bool clickWhileAsking (Question ask)
    {
        if (! uitest::xdotool ({ "click", "1" }))
            return false;

        for (int i = 0; i < 30; ++i)
        {
            ask();
            juce::Thread::sleep (3);
        }

        return true;
    }

    bool pressed() { return waitFor ([this] { return downs > 0; }) && downs == 1; }

    // Whether a real click reaches a target under the pointer when the question is asked over and
    // over while it is on its way, and then what follows is done. The first window of a program has
    // events of its own still coming from the server for a while, which would wake JUCE's loop for
    // a click held back: one shown before the target takes them, so that nothing but what is tested
    // gets the click through.
    template <typename Question, typename Then>
    static bool clickReaches (Question ask, Then then)
    {
        if (ClickTarget first; ! first.underThePointer())
            return false;

        ClickTarget target;

        if (! target.underThePointer() || ! clickWhileAsking (ask))
            return false;

        then();
        return target.pressed();
    }

    bool entered = false;
    int downs = 0;
    uitest::DesktopWindow shown; // last: the pointer may enter while it comes up
};

// The help strip and the slim pop-up ask for the pointer every few dozen milliseconds. A click that
// arrives meanwhile must still reach the window at once, not wait for the next event to come.
TEST_F (LinuxServices, AskingForThePointerHoldsBackNoClick)
{
    EXPECT_TRUE (ClickTarget::clickReaches ([this]
    {
        native->mousePosition();
        native->mouseButtonsDown();
    }, [] {}));
}

// JUCE's own questions to the X server (its painting asks too) can leave a click in Xlib's queue
// with nothing to wake JUCE's loop for it; asked to, the services get it delivered.
TEST_F (LinuxServices, AClickLeftWaitingByJuceIsDeliveredWhenAsked)
{
    EXPECT_TRUE (ClickTarget::clickReaches ([] { juce::Desktop::getMousePosition(); },
                                            [this] { native->deliverWaitingEvents(); }));
}

// A fresh account has no Trash folder; the file must still go there and not be lost.
TEST_F (LinuxServices, MoveToTrashWorksOnAFreshHome)
{
    const juce::File trash ("~/.local/share/Trash/files");
    ASSERT_FALSE (trash.exists());

    const auto preset = juce::File ("~/.config/Quorvel/Tarvik/Presets").getChildFile ("Warm.vppreset");
    ASSERT_TRUE (preset.getParentDirectory().createDirectory());

    for (const auto* text : { "first", "second" })
    {
        ASSERT_TRUE (preset.replaceWithText (text));
        EXPECT_TRUE (native->moveToTrash (preset));
        EXPECT_FALSE (preset.exists());
    }

    const auto inTrash = trash.findChildFiles (juce::File::findFiles, false, "*.vppreset");
    ASSERT_EQ (inTrash.size(), 2);

    juce::StringArray texts;
    for (const auto& f : inTrash)
        texts.add (f.loadFileAsString());
    texts.sort (false);
    EXPECT_EQ (texts, juce::StringArray ({ "first", "second" }));

    EXPECT_TRUE (native->moveToTrash (preset)) << "a file that is not there counts as moved";
}
} // namespace
