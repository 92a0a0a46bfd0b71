#include "components/VoxPresets.h"

#include "engine/parameters/TextNumbers.h"
#include "engine/processor/StateXml.h"
#include "platform/UserFolders.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace VoxPresets
{
namespace
{
// A name that can stand as a file's name in a folder: a name read from a file always can.
bool isSingleFileName (const juce::String& name)
{
    return name.isNotEmpty() && ! name.containsChar ('/') && ! name.containsChar (juce::File::getSeparatorChar());
}

// The file of that name directly in the folder. getChildFile would read a leading "~" as the home
// folder and "../" as a step up; a name handled here is always one file inside the folder.
juce::File childOf (const juce::File& folder, const juce::String& fileName)
{
    jassert (isSingleFileName (fileName));
    return juce::File (folder.getFullPathName() + juce::File::getSeparatorString() + fileName);
}

// Removes what is left of a failed write.
struct DeleteUnlessKept
{
    ~DeleteUnlessKept()
    {
        if (! kept)
            file.deleteFile();
    }

    juce::File file;
    bool kept = false;
};
} // namespace

juce::Array<juce::File> folders (const BuildConstants& build)
{
    const auto support = platform::userFolder (platform::UserFolder::applicationSupport);

    if (build.isPlugin())
        return { support.getChildFile ("Quorvel").getChildFile (build.pluginName).getChildFile ("Presets") };

    const auto library = platform::userFolder (platform::UserFolder::library);

    return { support.getChildFile ("Quorvel").getChildFile (build.pluginName).getChildFile ("Presets"),
             support.getChildFile ("BRASKOVEN").getChildFile ("Doduv Ozizazudi").getChildFile ("Presets"),
             support.getChildFile ("pelkaudio").getChildFile ("Doduv Ozizazudi").getChildFile ("Presets"),
             library.getChildFile ("pelkaudio").getChildFile ("Doduv Ozizazudi").getChildFile ("Presets") };
}

std::vector<Entry> list (const BuildConstants& build)
{
    std::vector<Entry> entries;
    juce::StringArray seen;

    for (const auto& folder : folders (build))
    {
        if (! folder.isDirectory())
            continue;

        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*" + extension))
        {
            const auto name = file.getFileNameWithoutExtension();

            if (! seen.contains (name))
            {
                seen.add (name);
                entries.push_back ({ name, file });
            }
        }
    }

    std::stable_sort (entries.begin(), entries.end(),
                      [] (const Entry& a, const Entry& b) { return a.name.compareNatural (b.name) < 0; });
    return entries;
}

juce::StringArray names (const BuildConstants& build)
{
    juce::StringArray result;

    for (const auto& entry : list (build))
        result.add (entry.name);

    return result;
}

// A listed name is its file's name without the extension, so the file it was listed from is
// found again under the name itself, in the first folder that has it: the same file list() keeps.
juce::File find (const BuildConstants& build, const juce::String& name)
{
    if (! isSingleFileName (name))
        return {};

    for (const auto& folder : folders (build))
    {
        const auto candidate = childOf (folder, name + extension);

        if (candidate.existsAsFile())
            return candidate;
    }

    return {};
}

juce::File fileFor (const BuildConstants& build, const juce::String& name)
{
    const auto listed = find (build, name);

    if (listed.existsAsFile())
        return listed;

    // Never the legal form of the name in an older folder: that may be another preset.
    return childOf (folders (build).getFirst(), juce::File::createLegalFileName (name) + extension);
}

juce::String nameFromTyped (const juce::String& typed)
{
    return juce::File::createLegalFileName (typed.trim()).trim();
}

juce::String loaded (const VoiceProcessor& processor)
{
    return processor.apvts.state.getProperty ("userPreset").toString();
}

float targetIn (const juce::ValueTree& preset, juce::RangedAudioParameter& parameter)
{
    const auto fallback = parameter.getDefaultValue();
    const auto& id = parameter.getParameterID();

    for (const auto& child : preset)
    {
        if (child.getProperty ("id").toString() != id)
            continue;

        // A value beyond the range, or one that is not a finite number, must not reach the
        // parameter: clamped to the range, else the default.
        const auto value = (double) child.getProperty ("value");

        if (! std::isfinite (value))
            return fallback;

        const auto& range = parameter.getNormalisableRange();
        const auto normalised = parameter.convertTo0to1 ((float) juce::jlimit ((double) range.start, (double) range.end, value));

        return std::isfinite (normalised) ? juce::jlimit (0.0f, 1.0f, normalised) : fallback;
    }

    return fallback;
}

std::array<int, 5> orderIn (const juce::ValueTree& preset)
{
    juce::StringArray parts;
    parts.addTokens (preset.getProperty ("stageOrder").toString(), ",", "");

    if (parts.size() != 5)
        return VoiceProcessor::defaultOrder;

    std::array<int, 5> order {};
    bool seen[5] {};

    for (int slot = 0; slot < 5; ++slot)
    {
        const auto stage = leadingInteger (parts[slot]);

        if (stage < 0 || stage > 4 || seen[stage])
            return VoiceProcessor::defaultOrder;

        seen[stage] = true;
        order[(size_t) slot] = stage;
    }

    return order;
}

juce::ValueTree read (const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() > maximumFileSize)
        return {};

    juce::MemoryBlock data;

    if (! file.loadFileAsData (data) || (juce::int64) data.getSize() > maximumFileSize)
        return {};

    const auto text = juce::String::createStringFromData (data.getData(), (int) data.getSize());

    if (const auto element = StateXml::parse (text, maximumNesting))
        return juce::ValueTree::fromXml (*element);

    return {};
}

std::unique_ptr<juce::XmlElement> createDocument (const juce::ValueTree& state)
{
    auto preset = state.createCopy();

    for (const auto* property : { "userPreset", "preset", "presetName", "loudnessBase" })
        preset.removeProperty (property, nullptr);

    return preset.createXml();
}

bool write (const juce::XmlElement& document, const juce::File& file)
{
    juce::MemoryOutputStream text;
    document.writeTo (text, juce::XmlElement::TextFormat());

    const auto folder = file.getParentDirectory();
    folder.createDirectory();

    // A hidden name with another extension: never listed as a preset, also when left behind.
    const auto temporaryName = ".saving-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()) + ".tmp";
    DeleteUnlessKept temporary { childOf (folder, temporaryName) };

    {
        juce::FileOutputStream out (temporary.file);

        if (! out.openedOk())
            return false;

        out.write (text.getData(), text.getDataSize());
        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    if (temporary.file.getSize() != (juce::int64) text.getDataSize())
        return false;

    // rename() replaces the old file in one step: at every moment the old preset or the new one
    // is there in full. A directory of that name is not replaced.
    if (file.isDirectory()
        || std::rename (temporary.file.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()) != 0)
        return false;

    temporary.kept = true;
    return true;
}
} // namespace VoxPresets
