#include "GuiHarness.h"

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>

#include "support/OwnXServer.h"

#include <sys/socket.h>

#include <functional>
#include <string>
#include <vector>

// The X server the test program runs on, and its rule for X errors.
namespace
{
// A connection of its own to the program's server, as another program would have.
struct Connection
{
    Connection() : display (XOpenDisplay (nullptr)) {}
    ~Connection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    Connection (const Connection&) = delete;
    Connection& operator= (const Connection&) = delete;

    // A window this connection made and destroyed again: its id names nothing any more.
    ::Window goneWindow() const
    {
        const auto window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 10, 10, 0, 0, 0);
        XDestroyWindow (display, window);
        XSync (display, False);
        return window;
    }

    Display* const display;
};

// The failures the statement adds to the running test, caught so that they do not fail it.
std::vector<std::string> failuresOf (const std::function<void()>& statement)
{
    ::testing::TestPartResultArray caught;

    {
        const ::testing::ScopedFakeTestPartResultReporter reporter (
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &caught);
        statement();
    }

    std::vector<std::string> messages;

    for (int i = 0; i < caught.size(); ++i)
        messages.emplace_back (caught.GetTestPartResult (i).message());

    return messages;
}
} // namespace

// The server is a child of this program: started for it, and by nobody else.
TEST (OwnXServer, TheProgramRunsOnAServerItStarted)
{
    const Connection connection;
    ASSERT_NE (connection.display, nullptr);

    // The process at the other end of the connection.
    ucred server {};
    socklen_t size = sizeof server;
    ASSERT_EQ (::getsockopt (ConnectionNumber (connection.display), SOL_SOCKET, SO_PEERCRED, &server, &size), 0);

    const auto status = juce::File ("/proc/" + juce::String (server.pid) + "/status").loadFileAsString();
    const auto parent = status.fromFirstOccurrenceOf ("PPid:", false, false).upToFirstOccurrenceOf ("\n", false, false);
    EXPECT_EQ (parent.trim().getIntValue(), (int) ::getpid()) << "the server on " << std::getenv ("DISPLAY") << " is not this program's";
}

// Another program's window can vanish while this one asks about it: such an error is let go, and
// the test goes on. An error on a window of the connection that asks, or of JUCE's, fails the test,
// as does any error that is about no other client's resource.
TEST (OwnXServer, OnlyErrorsAboutAnotherClientsWindowsAreLetGo)
{
    const Connection asking, other;
    ASSERT_NE (asking.display, nullptr);
    ASSERT_NE (other.display, nullptr);

    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;

    const auto queryTree = [&] (::Window window)
    {
        return [&, window]
        {
            if (XQueryTree (asking.display, window, &root, &parent, &children, &count) != 0 && children != nullptr)
                XFree (children);
        };
    };

    // A window of the program's own on JUCE's connection, which the harness and the tests ask
    // about on theirs.
    const auto goneJuceWindow = []
    {
        juce::Component component;
        component.setBounds (0, 0, 10, 10);
        component.addToDesktop (0);
        const auto window = (::Window) (juce::pointer_sized_uint) component.getPeer()->getNativeHandle();
        component.removeFromDesktop();
        XSync (juceDisplay(), False);
        return window;
    }();

    char* atomName = nullptr;

    const struct
    {
        const char* what;
        std::function<void()> statement;
        bool fails;
    } cases[] = {
        { "a window another client destroyed", queryTree (other.goneWindow()), false },
        { "a window the asking connection destroyed", queryTree (asking.goneWindow()), true },
        { "a window of JUCE's, gone", queryTree (goneJuceWindow), true },
        { "no window at all", queryTree (0), true },
        { "an atom that does not exist", [&] { atomName = XGetAtomName (asking.display, 0x7ffffff0); }, true },
    };

    for (const auto& c : cases)
    {
        const auto failures = failuresOf (c.statement);

        if (c.fails)
            EXPECT_THAT (failures, ::testing::ElementsAre (::testing::HasSubstr ("X error: Bad"))) << c.what;
        else
            EXPECT_THAT (failures, ::testing::IsEmpty()) << c.what;
    }

    EXPECT_EQ (atomName, nullptr);
}
