#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

// Points HOME at a new empty folder for its lifetime, so that tests and benchmarks that open
// editors or read the settings files never touch the user's own. mkdtemp makes the folder
// atomically: programs that start together in parallel never share one.
class TemporaryHome
{
public:
    TemporaryHome()
    {
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile ("tarvik-home-XXXXXX").getFullPathName().toStdString();

        if (::mkdtemp (pattern.data()) == nullptr)
            throw std::runtime_error ("cannot make a temporary home folder");

        home = juce::File (pattern);

        if (const char* old = std::getenv ("HOME"))
            previous = old;

        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryHome()
    {
        if (previous)
            ::setenv ("HOME", previous->c_str(), 1);
        else
            ::unsetenv ("HOME");

        home.deleteRecursively();
    }

    const juce::File& folder() const noexcept { return home; }

private:
    juce::File home;
    std::optional<std::string> previous;

    JUCE_DECLARE_NON_COPYABLE (TemporaryHome)
};
