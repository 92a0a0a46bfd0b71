#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

// The text of a settings file in JUCE's XML properties format ("PROPERTIES" with one "VALUE" per
// key), read and written in time proportional to its size. The files the family writes are one
// flat list, which is read directly (JUCE's general XML parser is some twenty times slower);
// anything else goes through JUCE's parser, guarded against what could make it run away.
namespace pelk::properties
{
// Keys and values in the file's order; a key may appear more than once.
using Entries = std::vector<std::pair<juce::String, juce::String>>;

// The entries as JUCE's PropertiesFile reads them (a value held as an XML element comes back as
// that element's text on one line), or nothing when the text is not a properties file, is too
// large to read at once, declares a document type or nests too deep.
std::optional<Entries> parse (const juce::String& text);

// The largest text parse() reads, hundreds of times the size of any settings file the family
// writes (200,000 keys of other programs fit): a larger one is not read, so that reading never
// takes long. A text in any form but the flat one is read up to generalLimitBytes.
constexpr juce::int64 sizeLimitBytes = 8 * 1024 * 1024;
constexpr juce::int64 generalLimitBytes = 1024 * 1024;

// The file's text exactly as JUCE's PropertiesFile writes it (header, two-space indents, CR LF
// line ends, attributes wrapped after 60 characters); a value that is XML itself is kept as an
// element.
void write (juce::OutputStream& out, const Entries& entries);
} // namespace pelk::properties
