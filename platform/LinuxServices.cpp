#include "platform/Services.h"

#if ! JUCE_MAC

#include <cstdlib>
#include <optional>
#include <vector>

// JUCE's hook for running the handler of one of its loop's file descriptors, which its plug-in
// wrappers use when a host watches the descriptors.
#include <juce_events/native/juce_linux_EventLoopInternal.h>

namespace platform
{
namespace
{
// The X functions as JUCE loaded them: nothing here links the X library itself.
juce::X11Symbols& x11()
{
    return *juce::X11Symbols::getInstance();
}

// The pointer, asked over a connection to the X server of its own. Asking over JUCE's connection
// would read the window events already waiting for JUCE off its socket into Xlib's queue, where
// JUCE's loop, which waits on the socket, leaves them until more arrive: a click could wait for the
// next mouse move. JUCE's own question for the buttons also rewrites its record of them, which its
// event handling trusts. Opened on first use, on the display JUCE uses; closed when JUCE shuts down,
// before its X functions go (made after them, it is deleted before them).
class PointerConnection : private juce::DeletedAtShutdown
{
public:
    PointerConnection()
    {
        const auto* name = std::getenv ("DISPLAY");
        display = x11().xOpenDisplay (name != nullptr && *name != 0 ? name : ":0.0");
    }

    ~PointerConnection() override
    {
        if (display != nullptr)
            x11().xCloseDisplay (display);

        clearSingletonInstance();
    }

    struct State
    {
        juce::Point<int> position; // physical pixels on the root window
        unsigned int mask = 0;     // the buttons and modifier keys held
    };

    // Nothing when the server cannot be reached: the caller asks JUCE instead.
    std::optional<State> query()
    {
        if (display == nullptr)
            return std::nullopt;

        ::Window root = 0, child = 0;
        int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
        unsigned int mask = 0;

        if (x11().xQueryPointer (display, x11().xDefaultRootWindow (display), &root, &child, &rootX, &rootY, &windowX,
                                 &windowY, &mask)
            == 0)
            return std::nullopt;

        return State { { rootX, rootY }, mask };
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (PointerConnection)

private:
    ::Display* display = nullptr;

    JUCE_DECLARE_NON_COPYABLE (PointerConnection)
};

JUCE_IMPLEMENT_SINGLETON (PointerConnection)

// Linux has no host service windows to be covered in, and no window server to ask for other
// programs' windows: those answers are always no.
class LinuxServices final : public Services
{
public:
    bool isCovered (juce::Component&) override { return false; }

    bool isCoveredByFrontmostApplication (juce::Component&) override { return false; }

    // X11 cannot take the title bar off a window it has mapped, so the window goes back on the
    // desktop as a new one without it: temporary (no decorations, not managed as a normal
    // window) and never taking the keyboard.
    void makePopUp (juce::Component& window) override
    {
        const auto bounds = window.getBounds();
        window.addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);
        window.setBounds (bounds);
        window.setAlwaysOnTop (true);
    }

    void floatAboveHost (juce::Component& window, bool above) override { window.setAlwaysOnTop (above); }

    MouseButtons mouseButtonsDown() override
    {
        if (const auto state = PointerConnection::getInstance()->query())
            return { (state->mask & Button1Mask) != 0, (state->mask & Button3Mask) != 0 };

        const auto mods = juce::ModifierKeys::getCurrentModifiersRealtime();
        return { mods.isLeftButtonDown(), mods.isRightButtonDown() };
    }

    juce::Point<int> mousePosition() override
    {
        if (const auto state = PointerConnection::getInstance()->query())
            return juce::Desktop::getInstance().getDisplays().physicalToLogical (state->position);

        return juce::Desktop::getMousePosition();
    }

    // JUCE handles its connection only when the socket has data. Painting (and any question JUCE
    // puts to the server) reads waiting input into Xlib's queue on the way, where it stays until
    // more arrives. Then JUCE's own handler for the connection is run, as a host runs it for a
    // plug-in, on a turn of the message loop of its own.
    void deliverWaitingEvents() override
    {
        auto* system = juce::XWindowSystem::getInstanceWithoutCreating();

        if (system == nullptr || system->getDisplay() == nullptr)
            return;

        auto* display = system->getDisplay();

        {
            const juce::XWindowSystemUtilities::ScopedXLock lock;

            if (x11().xEventsQueued (display, QueuedAlready) == 0)
                return;
        }

        juce::MessageManager::callAsync ([connection = x11().xConnectionNumber (display)]
                                         { juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (connection); });
    }

    bool isApplicationActive() override { return juce::Process::isForegroundProcess(); }

    void revealToUser (const juce::File& file) override { file.revealToUser(); }

    // JUCE moves files only into a Trash folder that exists already; a fresh account has none.
    bool moveToTrash (const juce::File& file) override
    {
        if (! file.exists())
            return true;

        if (! juce::File ("~/.Trash").isDirectory())
        {
            const juce::File trash ("~/.local/share/Trash");
            trash.getChildFile ("files").createDirectory();
            trash.getChildFile ("info").createDirectory();
        }

        return file.moveToTrash();
    }
};
} // namespace

std::unique_ptr<Services> createNativeServices()
{
    return std::make_unique<LinuxServices>();
}
} // namespace platform

#endif
