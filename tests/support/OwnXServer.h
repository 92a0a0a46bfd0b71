#pragma once

#include <gtest/gtest.h>

#include "support/JuceDisplay.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

// The X server a test program that opens windows or sends real input runs on: an Xvfb of its own,
// started before JUCE opens the display, so that no other test can see, cover or take input meant
// for this program's windows, and no other program's windows come and go under it. DISPLAY points
// at it for the program and everything it starts (xdotool, helper programs).
//
// The server goes when the program does, however it ends: it is told to stop (and stops cleanly)
// when the thread that started it is gone, so it is made on the main thread, before any other.
//
// It also holds what a bare server lacks and the tests rely on: the window manager's atoms, and a
// rule for X errors (see onError).
class OwnXServer
{
public:
    OwnXServer()
    {
        // Xvfb's own chatter goes to a file nobody sees unless it fails to start; the file is gone
        // from the folder at once and lives only as long as its descriptors.
        char logName[] = "/tmp/tarvik-xvfb-XXXXXX";
        const int log = ::mkostemp (logName, O_CLOEXEC);

        if (log >= 0)
            ::unlink (logName);

        int ready[2];

        if (log < 0 || ::pipe2 (ready, O_CLOEXEC) != 0)
        {
            problem = "cannot make the files Xvfb needs";

            if (log >= 0)
                ::close (log);

            return;
        }

        // GLX is left out: nothing here draws with OpenGL, and it takes most of the start-up time.
        const char* const arguments[] = { "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-noreset",
                                          "-screen", "0", "1280x1024x24", "-extension", "GLX", nullptr };
        const auto parent = ::getpid();
        server = ::fork();

        if (server == 0)
        {
            ::prctl (PR_SET_PDEATHSIG, SIGTERM);

            if (::getppid() != parent)
                ::_exit (1);

            ::dup2 (log, STDOUT_FILENO);
            ::dup2 (log, STDERR_FILENO);

            if (ready[1] == 3)
                ::fcntl (3, F_SETFD, 0);
            else
                ::dup2 (ready[1], 3);

            ::execvp (arguments[0], const_cast<char* const*> (arguments));
            ::_exit (127);
        }

        ::close (ready[1]);

        if (server < 0)
            problem = "cannot start Xvfb";
        else
            readDisplayNumber (ready[0]);

        ::close (ready[0]);

        if (problem.empty())
        {
            ::setenv ("DISPLAY", name.c_str(), 1);
            createDesktopAtoms();
            ::XSetErrorHandler (onError);
        }
        else
        {
            problem += ": " + readAll (log);
        }

        ::close (log);
    }

    OwnXServer (const OwnXServer&) = delete;
    OwnXServer& operator= (const OwnXServer&) = delete;

    // Empty when the server runs; otherwise what went wrong, with Xvfb's own words.
    const std::string& failure() const { return problem; }

private:
    // Whether the error concerns a window (or another resource) that another program made, or one
    // already gone with the connection that made it. Such errors come from asking about windows
    // that can vanish at any moment, which this program cannot prevent. The program's own are
    // those of the connection the error came on and of JUCE's, whose windows the tests and the
    // harness ask about on connections of their own: errors on them, and all others, are faults.
    static bool concernsAnotherClient (Display* display, const XErrorEvent& error)
    {
        switch (error.error_code)
        {
            case BadWindow: case BadPixmap: case BadCursor: case BadFont:
            case BadDrawable: case BadColor: case BadGC:
                break;
            default:
                return false;
        }

        const auto* setup = ::xcb_get_setup (::XGetXCBConnection (display));
        const auto client = error.resourceid & ~(XID) setup->resource_id_mask;
        // The server's own resources, such as the root window, have no client bits.
        return client != 0 && client != setup->resource_id_base && client != juceClient();
    }

    // The client bits of the resources JUCE's connection makes, 0 before it has one.
    static XID juceClient()
    {
        if (auto* display = juceDisplay())
            return (XID) ::xcb_get_setup (::XGetXCBConnection (display))->resource_id_base;

        return 0;
    }

    static std::string describe (Display* display, const XErrorEvent& error)
    {
        std::array<char, 128> text {}, request {};
        ::XGetErrorText (display, error.error_code, text.data(), (int) text.size());
        ::XGetErrorDatabaseText (display, "XRequest", std::to_string (error.request_code).c_str(), "an extension's request",
                                 request.data(), (int) request.size());
        char resource[32];
        std::snprintf (resource, sizeof resource, "0x%lx", (unsigned long) error.resourceid);
        return std::string (text.data()) + " in " + request.data() + " on resource " + resource;
    }

    // Xlib's default handler ends the program on any error. An error about another client's window
    // is told and let go; any other fails the running test, or, outside a test, ends the program
    // as before.
    static int onError (Display* display, XErrorEvent* error)
    {
        const auto what = describe (display, *error);

        if (concernsAnotherClient (display, *error))
        {
            std::fprintf (stderr, "X error about another client's window, ignored: %s\n", what.c_str());
            return 0;
        }

        if (::testing::UnitTest::GetInstance()->current_test_info() != nullptr)
        {
            ADD_FAILURE() << "X error: " << what;
            return 0;
        }

        std::fprintf (stderr, "X error: %s\n", what.c_str());
        std::exit (1);
    }

    void readDisplayNumber (int fd)
    {
        // Xvfb writes the number once it takes connections, and closes the pipe if it fails.
        std::string number;
        pollfd waiting { fd, POLLIN, 0 };

        while (number.find ('\n') == std::string::npos)
        {
            if (::poll (&waiting, 1, startLimitMs) <= 0)
            {
                problem = "Xvfb did not start within " + std::to_string (startLimitMs / 1000) + " s";
                ::kill (server, SIGTERM);
                return;
            }

            char buffer[16];
            const auto got = ::read (fd, buffer, sizeof buffer);

            if (got <= 0)
            {
                problem = "Xvfb did not start";
                return;
            }

            number.append (buffer, (size_t) got);
        }

        name = ":" + number.substr (0, number.find ('\n'));
    }

    static std::string readAll (int fd)
    {
        std::string text;
        char buffer[512];
        ::lseek (fd, 0, SEEK_SET);

        for (ssize_t got; (got = ::read (fd, buffer, sizeof buffer)) > 0;)
            text.append (buffer, (size_t) got);

        return text;
    }

    // A bare X server has none of the atoms a window manager creates, and JUCE, outside a
    // standalone application, sets window properties with the ones it finds unchecked. They are
    // made here before JUCE starts; the server never resets, so they stay after this connection.
    static void createDesktopAtoms()
    {
        auto* display = ::XOpenDisplay (nullptr);

        if (display == nullptr)
            return;

        for (const char* atom : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
                                  "_NET_WM_PING", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_ABOVE",
                                  "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_FULLSCREEN", "_NET_WM_WINDOW_TYPE",
                                  "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO", "_MOTIF_WM_HINTS",
                                  "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_FULLSCREEN",
                                  "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_CLOSE" })
            ::XInternAtom (display, atom, False);

        ::XCloseDisplay (display);
    }

    static constexpr int startLimitMs = 30000;

    pid_t server = -1;
    std::string name, problem;
};

// For a test program's main, after gtest has read its arguments: starts the server unless the
// program only lists its tests (as CTest does to find them). False, having said why, when it could
// not start.
inline bool startOwnXServer (std::optional<OwnXServer>& server)
{
    if (GTEST_FLAG_GET (list_tests))
        return true;

    server.emplace();

    if (server->failure().empty())
        return true;

    std::fprintf (stderr, "These tests need an X server of their own (Xvfb; scripts/setup installs it): %s\n",
                  server->failure().c_str());
    return false;
}
