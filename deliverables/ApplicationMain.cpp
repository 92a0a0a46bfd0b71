// The application's entry point on Linux: JUCE's standalone wrapper, after a check that there is an
// X display to open. Without one, JUCE's window creation would crash; a person starting the
// application over SSH should read why instead.
#include <juce_events/juce_events.h>

#include <cstdio>

juce::JUCEApplicationBase* juce_CreateApplication();

namespace
{
bool canOpenDisplay()
{
    // The library JUCE itself loads for its windows.
    juce::DynamicLibrary x11 ("libX11.so.6");
    using OpenDisplay = void* (*) (const char*);
    using CloseDisplay = int (*) (void*);
    const auto open = reinterpret_cast<OpenDisplay> (x11.getFunction ("XOpenDisplay"));
    const auto close = reinterpret_cast<CloseDisplay> (x11.getFunction ("XCloseDisplay"));

    if (open == nullptr || close == nullptr)
        return false;

    auto* display = open (nullptr);

    if (display == nullptr)
        return false;

    close (display);
    return true;
}
} // namespace

int main (int argc, char* argv[])
{
    if (! canOpenDisplay())
    {
        std::fprintf (stderr, "Tarvik needs an X display: set DISPLAY, or start it under xvfb-run.\n");
        return 1;
    }

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
