#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// XML from outside (a host's saved state, a preset file) parsed only when it is shaped like the
// state this processor writes. JUCE's parser recurses once per nesting level, so a document nested
// deep enough ends the program; a document type may expand entities without end. Both are
// refused before parsing.
namespace StateXml
{
// How deeply the elements of an XML text nest, counted without parsing. Comments, processing
// instructions and declarations do not count; quoted attribute values may hold '>'.
int nestingDepth (const juce::String& text);

// The parsed document, or null when it declares a document type, nests deeper than maxNesting or
// does not parse.
std::unique_ptr<juce::XmlElement> parse (const juce::String& text, int maxNesting);

// The XML inside JUCE's binary state wrapper, read as AudioProcessor::getXmlFromBinary reads it,
// through parse.
std::unique_ptr<juce::XmlElement> fromBinary (const void* data, int sizeInBytes, int maxNesting);
} // namespace StateXml
