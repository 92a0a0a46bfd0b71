#pragma once

#include "engine/processor/VoiceProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <vector>

// The user preset files: where each deliverable keeps them, the names they are listed under, the
// file behind each name, and how a preset is read from and written to a file. Message thread
// only; nothing is cached, the folders are read again on every call.
namespace VoxPresets
{
inline const juce::String extension { ".vppreset" };

// The preset folders in search order. New presets are written into the first; the application
// also reads the folders of older releases after it, while a plug-in has only its own. Listing
// creates none of them.
juce::Array<juce::File> folders (const BuildConstants& build);

// A listed preset and the file it was listed from.
struct Entry
{
    juce::String name;
    juce::File file;
};

// Every preset file directly inside the folders, one entry per name (the file in the earliest
// folder wins), in natural order.
std::vector<Entry> list (const BuildConstants& build);

// The names of list(), in the same order.
juce::StringArray names (const BuildConstants& build);

// The file listed under exactly this name, the one that loads, is overwritten, renamed and
// deleted; a non-existent file when no folder holds one.
juce::File find (const BuildConstants& build, const juce::String& name);

// The file that holds the preset name or is to hold it: the listed file when there is one,
// otherwise the name made legal in the first folder. Never a path outside the folders.
juce::File fileFor (const BuildConstants& build, const juce::String& name);

// The name a typed text is saved under: trimmed, stripped of what a file name cannot hold,
// trimmed again. Empty when nothing is left.
juce::String nameFromTyped (const juce::String& typed);

// The user preset the processor has loaded; empty when none.
juce::String loaded (const VoiceProcessor& processor);

// The normalised value the preset gives the parameter: its "value" in the first child whose "id"
// is the parameter's, else the parameter's default. Always inside 0..1.
float targetIn (const juce::ValueTree& preset, juce::RangedAudioParameter& parameter);

// The preset's "stageOrder" when it is a permutation of the five stages, else the default order.
std::array<int, 5> orderIn (const juce::ValueTree& preset);

// The largest preset file read, and the deepest element nesting accepted.
inline constexpr juce::int64 maximumFileSize = 1 << 20;
inline constexpr int maximumNesting = 32;

// The preset in a file: the tree of its document element. Invalid when the file is missing,
// larger than maximumFileSize, declares a document type, nests deeper than maximumNesting or is
// not XML.
juce::ValueTree read (const juce::File& file);

// The processor's state as a preset document, without the properties that belong to the session
// ("userPreset", "preset", "presetName", "loudnessBase").
std::unique_ptr<juce::XmlElement> createDocument (const juce::ValueTree& state);

// Writes the document to the file: first fully into a new file in the same folder, then moved
// over the old one, so that a failed write leaves any old preset as it was. The folder is created
// when missing.
bool write (const juce::XmlElement& document, const juce::File& file);
} // namespace VoxPresets
