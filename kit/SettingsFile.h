#pragma once

#include "kit/PropertiesText.h"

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
// write that succeeds. A file that cannot be read as properties (or is too large to be a
// settings file) reads as empty and is moved aside, as "<name>.unreadable", when a write first
// replaces it, so nothing in it is lost; something else in the file's place (a folder, a pipe)
// is left alone and reads as empty. Reading and writing take time in proportion to the file's size,
// whatever its number of keys, and nothing in a file (nesting, entities) can make them run away.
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

    // How many times the file was read so far, for tests and diagnostics: a read happens once
    // the file has changed, and before each write.
    int getNumberOfReads() const noexcept { return reads; }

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

    // The keys in the file's order, with an index by key (case-sensitive, as JUCE's properties
    // files are kept): a file of many keys is read and looked up in time that grows with its
    // size, not with its square. A key that appears twice keeps its first place and last value.
    class Values
    {
    public:
        void assign (properties::Entries&& all);
        void clear();
        void set (const juce::String& key, const juce::String& value);
        void remove (const juce::String& key);
        const juce::String* find (const juce::String& key) const;

        const properties::Entries& all() const noexcept { return entries; }

    private:
        // An open-addressing table kept at most half full: a slot holds a key's hash and its
        // entry's position plus one (0 for an empty slot). Flat, so that a file of many keys
        // is indexed without an allocation per key.
        struct Slot
        {
            juce::uint32 hash = 0;
            juce::uint32 position = 0;
        };

        static juce::uint32 hashOf (const juce::String& key);
        std::optional<size_t> positionOf (const juce::String& key) const;
        size_t slotOf (const juce::String& key, juce::uint32 hash) const;
        void rebuildIndex (size_t capacity);

        properties::Entries entries;
        std::vector<Slot> slots;
    };

    Stamp stampOfFile() const;
    void refresh();
    void reload();
    bool write (const juce::String& key, std::optional<juce::String> value);

    juce::File file;
    Values values;
    int reads = 0;
    std::optional<Stamp> loadedStamp;
    bool unreadable = false;
    std::map<juce::String, std::optional<juce::String>> unsaved;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsFile)
};

// Readies a properties file for JUCE's own PropertiesFile, which reads it whole with no guard: it
// crashes on deep nesting, takes minutes over a file of many keys (its cost grows with their
// square) and waits for ever on a pipe. A file that cannot be read as above, one that holds more
// than maxKeys keys, and anything but a file or a folder in its place are moved aside as
// "<name>.unreadable", kept whole, so that JUCE starts from nothing. True when something was
// moved aside.
bool setAsideWhatJuceCannotRead (const juce::File& file, size_t maxKeys);
} // namespace pelk
