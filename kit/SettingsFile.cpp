#include "kit/SettingsFile.h"

namespace pelk
{
namespace
{
// The names of JUCE's properties format, which the file keeps so that JUCE's own
// PropertiesFile reads it too.
const auto fileTag = "PROPERTIES";
const auto valueTag = "VALUE";
const auto nameAttribute = "name";
const auto valueAttribute = "val";

// A lock per file and user; another user's lock file under the shared temporary folder is
// never in the way.
juce::String lockNameFor (const juce::File& file)
{
    return "pelkaudio-settings-" + juce::String::toHexString (file.getFullPathName().hashCode64());
}

// A write holds the lock for one read and one write of a small file; only a stuck program holds
// it this long.
constexpr int lockTimeoutMs = 10000;
} // namespace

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

    if (file.existsAsFile())
    {
        if (auto doc = juce::parseXMLIfTagMatches (file, fileTag))
        {
            for (auto* e : doc->getChildWithTagNameIterator (valueTag))
            {
                const auto name = e->getStringAttribute (nameAttribute);

                if (name.isNotEmpty())
                    values.set (name, e->getFirstChildElement() != nullptr
                                          ? e->getFirstChildElement()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                          : e->getStringAttribute (valueAttribute));
            }
        }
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
            values.remove (juce::StringRef (key));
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
    return values.containsKey (key);
}

std::optional<juce::String> SettingsFile::getValue (const juce::String& key)
{
    refresh();

    if (! values.containsKey (key))
        return std::nullopt;

    return values[key];
}

juce::StringArray SettingsFile::getAllKeys()
{
    refresh();
    return values.getAllKeys();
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

    auto written = false;

    if (file.getParentDirectory().createDirectory().wasOk())
    {
        if (unreadable)
            file.copyFileTo (file.getSiblingFile (file.getFileName() + ".unreadable").getNonexistentSibling (false));

        juce::XmlElement doc (fileTag);

        for (int i = 0; i < values.size(); ++i)
        {
            auto* e = doc.createNewChildElement (valueTag);
            e->setAttribute (nameAttribute, values.getAllKeys()[i]);

            // As JUCE stores them: a value that is XML itself is kept as an element.
            if (auto element = juce::parseXML (values.getAllValues()[i]))
                e->addChildElement (element.release());
            else
                e->setAttribute (valueAttribute, values.getAllValues()[i]);
        }

        written = doc.writeTo (file, {});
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
} // namespace pelk
