#include "engine/processor/StateXml.h"

#include <algorithm>
#include <cstring>

namespace StateXml
{
int nestingDepth (const juce::String& text)
{
    int depth = 0, deepest = 0;
    auto p = text.getCharPointer();

    const auto skipPast = [&p] (const char* end)
    {
        const auto found = p.indexOf (juce::CharPointer_UTF8 (end));
        p = found < 0 ? p.findTerminatingNull() : p + found + (int) std::strlen (end);
    };

    while (! p.isEmpty())
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }

        if (p.compareUpTo (juce::CharPointer_ASCII ("<!--"), 4) == 0)
            skipPast ("-->");
        else if (p.compareUpTo (juce::CharPointer_ASCII ("<![CDATA["), 9) == 0)
            skipPast ("]]>");
        else if (p[1] == '?')
            skipPast ("?>");
        else if (p[1] == '!')
            skipPast (">");
        else if (p[1] == '/')
        {
            depth = std::max (0, depth - 1);
            skipPast (">");
        }
        else
        {
            juce::juce_wchar quote = 0, previous = 0;

            for (++p; ! p.isEmpty(); ++p)
            {
                const auto c = *p;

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

            if (! p.isEmpty())
                ++p;
        }
    }

    return deepest;
}

std::unique_ptr<juce::XmlElement> parse (const juce::String& text, int maxNesting)
{
    if (text.containsIgnoreCase ("<!DOCTYPE") || nestingDepth (text) > maxNesting)
        return {};

    // Parsed from text, so that nothing outside it is ever read.
    return juce::XmlDocument::parse (text);
}

std::unique_ptr<juce::XmlElement> fromBinary (const void* data, int sizeInBytes, int maxNesting)
{
    constexpr juce::uint32 magicXmlNumber = 0x21324356;

    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return {};

    const auto stringLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (stringLength <= 0)
        return {};

    return parse (juce::String::fromUTF8 (static_cast<const char*> (data) + 8, std::min (sizeInBytes - 8, stringLength)),
                  maxNesting);
}
} // namespace StateXml
