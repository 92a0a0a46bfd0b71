#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <optional>

namespace pelk
{
// A settings file that several programs share, in JUCE's XML properties format ("PROPERTIES"
// with one "VALUE" per key). Reads see the file as it is on disk now; each write re-reads it
// under an inter-process lock and changes only its own key, so two programs (or two plug-ins in
// one host) writing different keys keep both. A write replaces the file with a complete new one.
//
// A write that fails leaves the value in memory for this process, to be written with the next
// write that succeeds. A file that cannot be read as properties is copied aside before it is
// first replaced, so nothing in it is lost.
class SettingsFile
{
public:
    explicit SettingsFile (juce::File file);

    const juce::File& getFile() const noexcept { return file; }

    // Points the object at another file, forgetting what it held; nothing when it is the same.
    void setFile (const juce::File& newFile);

    bool containsKey (const juce::String& key);
    std::optional<juce::String> getValue (const juce::String& key);

    // Each writes at once, creating the folder if it is missing; true when the file was written.
    bool setValue (const juce::String& key, const juce::String& value);
    bool removeValue (const juce::String& key);

    // Keys in the order the file keeps them, for tests and diagnostics.
    juce::StringArray getAllKeys();

private:
    struct Stamp
    {
        juce::uint64 identifier = 0;
        juce::int64 size = -1;
        juce::int64 modified = 0;

        bool operator== (const Stamp& other) const noexcept
        {
            return identifier == other.identifier && size == other.size && modified == other.modified;
        }
    };

    Stamp stampOfFile() const;
    void refresh();
    void reload();
    bool write (const juce::String& key, std::optional<juce::String> value);

    juce::File file;
    juce::StringPairArray values { false };
    std::optional<Stamp> loadedStamp;
    bool unreadable = false;
    std::map<juce::String, std::optional<juce::String>> unsaved;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsFile)
};
} // namespace pelk
