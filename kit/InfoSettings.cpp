#include "kit/InfoSettings.h"

#include "platform/UserFolders.h"

#include <chrono>
#include <cmath>
#include <filesystem>

namespace pelk::detail
{
namespace
{
const juce::String flagKey { "infoStrip" };
constexpr int pollIntervalMs = 1000;

// Milliseconds since 1970, 0 when the file is missing. JUCE reads whole seconds on Linux, and a
// change from another program within the same second as the last one must still be seen, so the
// part below the second comes from the standard library (whose clock differs from 1970 by whole
// seconds).
juce::int64 modificationTimeMs (const juce::File& file)
{
    if (! file.existsAsFile())
        return 0;

    const auto wholeSeconds = file.getLastModificationTime().toMilliseconds() / 1000;

    std::error_code error;
    const auto stamp = std::filesystem::last_write_time (std::filesystem::path (file.getFullPathName().toStdString()), error);

    if (error)
        return wholeSeconds * 1000;

    constexpr juce::int64 nanosecondsPerSecond = 1'000'000'000;
    const auto nanoseconds = (juce::int64) std::chrono::duration_cast<std::chrono::nanoseconds> (stamp.time_since_epoch()).count();
    const auto belowTheSecond = ((nanoseconds % nanosecondsPerSecond) + nanosecondsPerSecond) % nanosecondsPerSecond;

    return wholeSeconds * 1000 + belowTheSecond / 1'000'000;
}

// The flag as the file now holds it. A missing file or key, or a value that is no number, reads
// as on; a number is on unless its integer part is 0, as JUCE reads a boolean.
bool flagOnDisk (const juce::File& file)
{
    // A fresh read: the file changed on disk, whatever this process remembers of it.
    SettingsFile onDisk (file);
    const auto text = onDisk.getValue (flagKey);

    if (! text)
        return true;

    const auto trimmed = text->trim();
    auto p = trimmed.getCharPointer();
    const auto start = p;
    const auto value = juce::CharacterFunctions::readDoubleValue (p);

    if (p == start || ! p.isEmpty() || ! std::isfinite (value))
        return true;

    return std::trunc (value) != 0.0;
}
} // namespace

juce::File InfoSettings::fileLocation()
{
    return platform::userFolder (platform::UserFolder::applicationSupport)
        .getChildFile ("pelkaudio")
        .getChildFile ("Settings.settings");
}

InfoSettings::InfoSettings() : settingsFile (fileLocation())
{
    stripOn = flagOnDisk (settingsFile.getFile());
    lastModified = modificationTimeMs (settingsFile.getFile());
    startTimer (pollIntervalMs);
}

InfoSettings::~InfoSettings()
{
    stopTimer();

    // As a properties file saves its unsaved changes when it closes: one more try.
    if (savePending)
        settingsFile.setValue (flagKey, stripOn ? "1" : "0");
}

void InfoSettings::toggle()
{
    stripOn = ! stripOn;

    // Re-reads the file and changes only this key, creating the folder if needed; a write that
    // fails is not reported, and the flag changes for this process all the same.
    savePending = ! settingsFile.setValue (flagKey, stripOn ? "1" : "0");

    // Our own write is no change from outside.
    lastModified = modificationTimeMs (settingsFile.getFile());
    sendChangeMessage();
}

void InfoSettings::poll()
{
    const auto modified = modificationTimeMs (settingsFile.getFile());

    if (modified == lastModified)
        return;

    lastModified = modified;

    // Written by another program after a write of ours that failed: the newer value stands.
    savePending = false;

    if (const auto onDisk = flagOnDisk (settingsFile.getFile()); onDisk != stripOn)
    {
        stripOn = onDisk;
        sendChangeMessage();
    }
}

void InfoSettings::timerCallback()
{
    poll();
}
} // namespace pelk::detail
