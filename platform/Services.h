#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace platform
{
struct MouseButtons
{
    bool left = false;
    bool right = false;
};

// The operating-system calls the user interface makes itself, beyond what JUCE offers. One
// implementation per system; tests put their own in place with ScopedServices. Each window
// argument is a component on the desktop with its own native window. Message thread only.
class Services
{
public:
    virtual ~Services() = default;

    // Whether the window is a host's service window and another window at the mouse covers it
    // entirely (within 2 points), so that it no longer gets clicks.
    virtual bool isCovered (juce::Component& window) = 0;

    // Whether the window is a host's service window, shown, and a window of the frontmost
    // application, another program than this one, covers it entirely (within 2 points).
    virtual bool isCoveredByFrontmostApplication (juce::Component& window) = 0;

    // Turns a window that was just put on the desktop into a borderless pop-up that floats above
    // normal windows; the caller sets its bounds afterwards. It may replace the native window.
    virtual void makePopUp (juce::Component& window) = 0;

    // Raises the window above normal windows, or puts it back among them.
    virtual void floatAboveHost (juce::Component& window, bool above) = 0;

    // The buttons held down right now, wherever the mouse is. Asking leaves JUCE's own record of
    // the mouse, and the window events waiting for it, as they were.
    virtual MouseButtons mouseButtonsDown() = 0;

    // Where the mouse is right now on the desktop, in JUCE's (logical) screen coordinates; asked
    // the same way.
    virtual juce::Point<int> mousePosition() = 0;

    // Lets the window system's events that wait for this program's windows reach them soon, on a
    // later turn of the message loop. Where the toolkit can leave input waiting (JUCE's X11 loop)
    // the application's editor calls it on each tick; elsewhere it does nothing.
    virtual void deliverWaitingEvents() = 0;

    // Whether this program is the one the user is working in.
    virtual bool isApplicationActive() = 0;

    // Shows the file or folder in the system's file manager.
    virtual void revealToUser (const juce::File& file) = 0;

    // Moves the file to the user's Trash; true when it is gone from its place (a file that does
    // not exist counts as moved).
    virtual bool moveToTrash (const juce::File& file) = 0;
};

// The services in use: this system's own unless a ScopedServices has put others in place.
Services& services();

// This system's implementation.
std::unique_ptr<Services> createNativeServices();

// Puts other services in place for its lifetime.
class ScopedServices
{
public:
    explicit ScopedServices (Services& replacement);
    ~ScopedServices();

private:
    Services* previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedServices)
};
} // namespace platform
