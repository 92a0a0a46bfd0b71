// The application's entry point on Linux: JUCE's standalone wrapper, after a check that there is an
// X display to open. Without one, JUCE's window creation would crash; a person starting the
// application over SSH should read why instead. Its settings file is looked at first, too.
#include "kit/SettingsFile.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

juce::JUCEApplicationBase* juce_CreateApplication();

namespace
{
// A connection to the X display, held until the application ends: while it is open the server
// cannot reset (as a server does when its last client leaves) between this check and JUCE's own
// connection, which would turn JUCE away and crash it.
class DisplayCheck
{
public:
    DisplayCheck()
    {
        if (open == nullptr || close == nullptr)
            return;

        // A server in the middle of a reset turns connections away for a moment: try for a while
        // when a display is named at all.
        const auto named = std::getenv ("DISPLAY") != nullptr && *std::getenv ("DISPLAY") != 0;

        for (int attempt = 0; attempt < (named ? 100 : 1) && display == nullptr; ++attempt)
        {
            if (attempt > 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (50));

            display = open (nullptr);
        }
    }

    ~DisplayCheck()
    {
        if (display != nullptr)
            close (display);
    }

    bool opened() const noexcept { return display != nullptr; }

private:
    using OpenDisplay = void* (*) (const char*);
    using CloseDisplay = int (*) (void*);

    // The library JUCE itself loads for its windows.
    juce::DynamicLibrary x11 { "libX11.so.6" };
    OpenDisplay open = reinterpret_cast<OpenDisplay> (x11.getFunction ("XOpenDisplay"));
    CloseDisplay close = reinterpret_cast<CloseDisplay> (x11.getFunction ("XCloseDisplay"));
    void* display = nullptr;
};

// The wrapper's own settings file, where its application object opens it. The wrapper writes six
// keys there: a file of more than this many is none of its.
constexpr size_t mostSettingsKeys = 1000;

juce::File standaloneSettingsFile()
{
    juce::PropertiesFile::Options options;
    options.applicationName = JucePlugin_Name;
    options.filenameSuffix = ".settings";
    options.folderName = "~/.config";
    return options.getDefaultFile();
}
} // namespace

int main (int argc, char* argv[])
{
    const DisplayCheck display;

    if (! display.opened())
    {
        std::fprintf (stderr, "Tarvik needs an X display: set DISPLAY, or start it under xvfb-run.\n");
        return 1;
    }

    // JUCE reads the file unguarded: one that would crash or stall it is kept aside, and the
    // application starts as on a first run.
    pelk::setAsideWhatJuceCannotRead (standaloneSettingsFile(), mostSettingsKeys);

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
