/*
 * Guards JUCE's XML parser against hostile input. nestingDepth scans the raw bytes once, skipping
 * comments, CDATA, processing instructions and declarations, and counts an opening tag as one
 * level deeper unless it ends in "/>". parse refuses a document type or deeper nesting before
 * handing the text to juce::XmlDocument. fromBinary unwraps the magic number and length header,
 * then goes through parse.
 */
#include "engine/processor/StateXml.h"

#include <algorithm>
#include <string_view>

namespace StateXml
{
int nestingDepth (const juce::String& text)
{
    // Byte by byte: every character of the markup is ASCII, and a text that is not valid UTF-8
    // must not move a character pointer past its end.
    const std::string_view bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());
    size_t i = 0;
    int depth = 0, deepest = 0;

    const auto startsWith = [&bytes, &i] (std::string_view what) { return bytes.substr (i, what.size()) == what; };

    const auto skipPast = [&bytes, &i] (std::string_view end)
    {
        const auto found = bytes.find (end, i);
        i = found == std::string_view::npos ? bytes.size() : found + end.size();
    };

    while (i < bytes.size())
    {
        if (bytes[i] != '<')
        {
            ++i;
            continue;
        }

        if (startsWith ("<!--"))
            skipPast ("-->");
        else if (startsWith ("<![CDATA["))
            skipPast ("]]>");
        else if (startsWith ("<?"))
            skipPast ("?>");
        else if (startsWith ("<!"))
            skipPast (">");
        else if (startsWith ("</"))
        {
            // A stray closing tag cannot push depth below zero, so "</a><b>" still reaches depth
            // 1.
            depth = std::max (0, depth - 1);
            skipPast (">");
        }
        else
        {
            // previous ends as the character just before '>', so "<a/>" is self-closing and adds
            // no level; in <a x="/"> it is the closing quote, so the tag counts.
            char quote = 0, previous = 0;

            for (++i; i < bytes.size(); ++i)
            {
                const auto c = bytes[i];

                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                }
                else if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '>')
                    break;

                previous = c;
            }

            if (previous != '/')
                deepest = std::max (deepest, ++depth);

            // Steps past '>'; an unterminated tag leaves i at the end, which ends the outer loop.
            if (i < bytes.size())
                ++i;
        }
    }

    return deepest;
}

std::unique_ptr<juce::XmlElement> parse (const juce::String& text, int maxNesting)
{
    // Matched without regard to case, so "<!doctype" is refused as well.
    if (text.containsIgnoreCase ("<!DOCTYPE") || nestingDepth (text) > maxNesting)
        return {};

    // Parsed from text, so that nothing outside it is ever read.
    return juce::XmlDocument::parse (text);
}

std::unique_ptr<juce::XmlElement> fromBinary (const void* data, int sizeInBytes, int maxNesting)
{
    constexpr juce::uint32 magicXmlNumber = 0x21324356;

    // The header is a 4-byte magic number and a 4-byte length, so at least one byte of text must
    // follow.
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return {};

    const auto stringLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (stringLength <= 0)
        return {};

    // The stored length is capped at the bytes present: with sizeInBytes 20 and a length of 100,
    // only 12 bytes are read.
    return parse (juce::String::fromUTF8 (static_cast<const char*> (data) + 8, std::min (sizeInBytes - 8, stringLength)),
                  maxNesting);
}
} // namespace StateXml
