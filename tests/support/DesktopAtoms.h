#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <thread>

// A bare X server such as Xvfb has none of the atoms a window manager creates, and JUCE, outside
// a standalone application (in a test program, or in a plug-in in its host), sets window
// properties with them unchecked: Xlib's default handler then ends the program. The atoms are made
// here, before JUCE starts, and this connection stays open until the tests end, so that the server
// does not reset and forget them.
struct DesktopAtoms
{
    DesktopAtoms()
    {
        // A server that resets as its last client leaves (as happens between tests run side by side)
        // turns connections away for a moment; without the atoms JUCE would stop on BadAtom.
        for (int attempt = 0; attempt < 100 && display == nullptr; ++attempt)
        {
            display = XOpenDisplay (nullptr);

            if (display == nullptr && std::getenv ("DISPLAY") != nullptr)
                std::this_thread::sleep_for (std::chrono::milliseconds (50));
            else
                break;
        }

        if (display == nullptr)
            return;

        for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
                                  "_NET_WM_PING", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_ABOVE",
                                  "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_FULLSCREEN", "_NET_WM_WINDOW_TYPE",
                                  "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO", "_MOTIF_WM_HINTS",
                                  "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_FULLSCREEN",
                                  "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_CLOSE" })
            XInternAtom (display, name, False);

        XSync (display, False);
    }

    ~DesktopAtoms()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    DesktopAtoms (const DesktopAtoms&) = delete;
    DesktopAtoms& operator= (const DesktopAtoms&) = delete;

    Display* display = nullptr;
};
