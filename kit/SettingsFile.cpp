#include "kit/SettingsFile.h"

#include <cstring>
#include <filesystem>
#include <string_view>

namespace pelk
{
namespace
{
// A lock per file and user; another user's lock file under the shared temporary folder is
// never in the way.
juce::String lockNameFor (const juce::File& file)
{
    return "pelkaudio-settings-" + juce::String::toHexString (file.getFullPathName().hashCode64());
}

// A write holds the lock for one read and one write of a small file; only a stuck program holds
// it this long.
constexpr int lockTimeoutMs = 10000;

// What is in the file's place. Only a regular file (or a link to one) is read or replaced: a
// folder, a pipe or a device there is someone else's, and reading a pipe could wait for ever.
enum class Occupant { nothing, file, other };

Occupant occupantOf (const juce::File& file)
{
    std::error_code error;
    const auto type = std::filesystem::status (std::filesystem::path (file.getFullPathName().toStdString()), error).type();

    if (type == std::filesystem::file_type::not_found)
        return Occupant::nothing;

    return type == std::filesystem::file_type::regular ? Occupant::file : Occupant::other;
}

bool isFolder (const juce::File& file)
{
    std::error_code error;
    return std::filesystem::is_directory (std::filesystem::path (file.getFullPathName().toStdString()), error);
}

// Renames what is in the file's place (a link itself, not what it points to) beside it, under a
// name nothing has yet.
bool setAside (const juce::File& file)
{
    return file.moveFileTo (file.getSiblingFile (file.getFileName() + ".unreadable").getNonexistentSibling (false));
}
} // namespace

juce::uint32 SettingsFile::Values::hashOf (const juce::String& key)
{
    const auto* text = key.toRawUTF8();
    return (juce::uint32) std::hash<std::string_view>() (std::string_view (text, std::strlen (text)));
}

// The key's slot if it is indexed, else the empty slot where it would go.
size_t SettingsFile::Values::slotOf (const juce::String& key, juce::uint32 hash) const
{
    const auto mask = slots.size() - 1;

    for (auto i = hash & mask;; i = (i + 1) & mask)
        if (slots[i].position == 0 || (slots[i].hash == hash && entries[slots[i].position - 1].first == key))
            return i;
}

void SettingsFile::Values::rebuildIndex (size_t capacity)
{
    slots.assign (capacity, {});

    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto hash = hashOf (entries[i].first);
        slots[slotOf (entries[i].first, hash)] = { hash, (juce::uint32) i + 1 };
    }
}

void SettingsFile::Values::assign (properties::Entries&& all)
{
    entries = std::move (all);
    slots.assign (juce::nextPowerOfTwo ((int) entries.size() * 2 + 16), {});

    // A key seen before gives its value to the first entry and drops out.
    size_t kept = 0;

    for (auto& entry : entries)
    {
        const auto hash = hashOf (entry.first);
        auto& slot = slots[slotOf (entry.first, hash)];

        if (slot.position != 0)
        {
            entries[slot.position - 1].second = std::move (entry.second);
            continue;
        }

        slot = { hash, (juce::uint32) ++kept };

        if (&entries[kept - 1] != &entry)
            entries[kept - 1] = std::move (entry);
    }

    entries.resize (kept);
}

void SettingsFile::Values::clear()
{
    entries.clear();
    slots.clear();
}

void SettingsFile::Values::set (const juce::String& key, const juce::String& value)
{
    if (const auto position = positionOf (key))
    {
        entries[*position].second = value;
        return;
    }

    entries.emplace_back (key, value);

    if (entries.size() * 2 > slots.size())
        rebuildIndex ((size_t) juce::nextPowerOfTwo ((int) entries.size() * 2 + 16));
    else
        slots[slotOf (key, hashOf (key))] = { hashOf (key), (juce::uint32) entries.size() };
}

void SettingsFile::Values::remove (const juce::String& key)
{
    if (const auto position = positionOf (key))
    {
        entries.erase (entries.begin() + (std::ptrdiff_t) *position);

        // The entries after it moved up: indexed anew (a removal is one key of one write).
        rebuildIndex (slots.size());
    }
}

std::optional<size_t> SettingsFile::Values::positionOf (const juce::String& key) const
{
    if (slots.empty())
        return std::nullopt;

    const auto& slot = slots[slotOf (key, hashOf (key))];
    return slot.position != 0 ? std::optional<size_t> (slot.position - 1) : std::nullopt;
}

const juce::String* SettingsFile::Values::find (const juce::String& key) const
{
    const auto position = positionOf (key);
    return position ? &entries[*position].second : nullptr;
}

SettingsFile::SettingsFile (juce::File f) : file (std::move (f)) {}

void SettingsFile::setFile (const juce::File& newFile)
{
    if (newFile == file)
        return;

    file = newFile;
    values.clear();
    loadedStamp.reset();
    unreadable = false;
    unsaved.clear();
}

SettingsFile::Stamp SettingsFile::stampOfFile() const
{
    if (! file.existsAsFile())
        return {};

    return { file.getFileIdentifier(), file.getSize(), file.getLastModificationTime().toMilliseconds() };
}

void SettingsFile::reload()
{
    values.clear();
    unreadable = false;
    loadedStamp = stampOfFile();
    ++reads;

    if (occupantOf (file) == Occupant::file)
    {
        // A file too large to be a settings file is not even loaded.
        auto entries = file.getSize() <= properties::sizeLimitBytes ? properties::parse (file.loadFileAsString())
                                                                    : std::nullopt;

        if (entries)
            values.assign (std::move (*entries));
        else
        {
            unreadable = file.getSize() > 0;
        }
    }

    // What this process could not write yet still counts here.
    for (const auto& [key, value] : unsaved)
    {
        if (value)
            values.set (key, *value);
        else
            values.remove (key);
    }
}

void SettingsFile::refresh()
{
    if (! loadedStamp || ! (stampOfFile() == *loadedStamp))
        reload();
}

bool SettingsFile::containsKey (const juce::String& key)
{
    refresh();
    return values.find (key) != nullptr;
}

std::optional<juce::String> SettingsFile::getValue (const juce::String& key)
{
    refresh();

    if (const auto* value = values.find (key))
        return *value;

    return std::nullopt;
}

juce::StringArray SettingsFile::getAllKeys()
{
    refresh();

    juce::StringArray keys;
    keys.ensureStorageAllocated ((int) values.all().size());

    for (const auto& entry : values.all())
        keys.add (entry.first);

    return keys;
}

bool SettingsFile::setValue (const juce::String& key, const juce::String& value)
{
    return write (key, value);
}

bool SettingsFile::removeValue (const juce::String& key)
{
    return write (key, std::nullopt);
}

bool SettingsFile::write (const juce::String& key, std::optional<juce::String> value)
{
    unsaved[key] = std::move (value);

    // Another program may hold the lock for a moment; if it never lets go, writing without it
    // still beats losing the value.
    juce::InterProcessLock lock (lockNameFor (file));
    const bool locked = lock.enter (lockTimeoutMs);

    reload();

    // A file that cannot be read is moved aside before the new one takes its place; one that
    // cannot be moved stays as it is.
    const auto movedAside = [this] { return setAside (file); };

    auto written = false;

    if (occupantOf (file) != Occupant::other && file.getParentDirectory().createDirectory().wasOk())
    {
        // Written in full beside the file, then put in its place, as JUCE writes an XML file.
        juce::TemporaryFile temporary (file);

        {
            juce::FileOutputStream out (temporary.getFile());

            if (out.openedOk())
            {
                properties::write (out, values.all());
                out.flush();    // and synced to the disk
                written = out.getStatus().wasOk();
            }
        }

        written = written && (! unreadable || movedAside()) && temporary.overwriteTargetFileWithTemporary();
    }

    if (written)
    {
        unsaved.clear();
        loadedStamp = stampOfFile();
        unreadable = false;
    }

    if (locked)
        lock.exit();

    return written;
}

bool setAsideWhatJuceCannotRead (const juce::File& file, size_t maxKeys)
{
    switch (occupantOf (file))
    {
        case Occupant::nothing:
            return false;

        case Occupant::other:
            // JUCE reads a folder as nothing; a pipe or a device it would read for ever.
            return ! isFolder (file) && setAside (file);

        case Occupant::file:
            break;
    }

    if (file.getSize() == 0)
        return false;

    const auto entries = file.getSize() <= properties::sizeLimitBytes ? properties::parse (file.loadFileAsString())
                                                                      : std::nullopt;

    return (! entries || entries->size() > maxKeys) && setAside (file);
}
} // namespace pelk
