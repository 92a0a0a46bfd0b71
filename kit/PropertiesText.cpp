#include "kit/PropertiesText.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace pelk::properties
{
namespace
{
// The names of JUCE's properties format.
const auto fileTag = "PROPERTIES";
const auto valueTag = "VALUE";
const auto nameAttribute = "name";
const auto valueAttribute = "val";

// JUCE's parser and its elements recurse once per level of nesting, so a text nested deep enough
// would exhaust the stack; the values the family stores as XML are a few levels deep.
constexpr int maximumNesting = 64;

// Whether the text opens elements deeper than the limit. One pass; comments, CDATA sections,
// declarations and quoted attribute values are stepped over.
bool nestsTooDeep (const char* p)
{
    int depth = 0;

    while ((p = std::strchr (p, '<')) != nullptr)
    {
        ++p;

        if (*p == '/')
        {
            depth = std::max (0, depth - 1);
        }
        else if (std::strncmp (p, "!--", 3) == 0 || std::strncmp (p, "![CDATA[", 8) == 0)
        {
            const auto* end = std::strstr (p, p[1] == '-' ? "-->" : "]]>");

            if (end == nullptr)
                return false;

            p = end;
        }
        else if (*p != '!' && *p != '?')
        {
            char quote = 0;

            for (; *p != 0 && (quote != 0 || *p != '>'); ++p)
            {
                if (quote != 0)
                    quote = *p == quote ? 0 : quote;
                else if (*p == '"' || *p == '\'')
                    quote = *p;
            }

            if (*p == 0)
                return false;

            if (p[-1] != '/' && ++depth > maximumNesting)
                return true;
        }
    }

    return false;
}

// The text through JUCE's parser, when its outer element has the tag (any tag when none is
// given). A document type declaration makes it unreadable: JUCE's parser expands the entities
// one declares without a bound (an entity may even name itself), and no settings file has one.
std::unique_ptr<juce::XmlElement> parseGuarded (const juce::String& text, juce::StringRef tag = {})
{
    const auto* raw = text.toRawUTF8();

    if (std::strstr (raw, "<!DOCTYPE") != nullptr || nestsTooDeep (raw))
        return {};

    return tag.isEmpty() ? juce::parseXML (text) : juce::parseXMLIfTagMatches (text, tag);
}

// The flat form the family writes, and a person editing it by hand keeps: an optional header,
// then "<PROPERTIES>" holding only empty "VALUE" elements. It reads the entries as JUCE's parser
// would, and gives up on anything else (comments, child elements, other tags, rare entities),
// which JUCE's parser then reads.
class FlatReader
{
public:
    explicit FlatReader (const char* text) : p (text) {}

    bool read (Entries& entries)
    {
        skipSpace();

        if (startsWith ("<?xml"))
        {
            const auto* end = std::strstr (p, "?>");

            if (end == nullptr)
                return false;

            p = end + 2;
            skipSpace();
        }

        if (! openTag (fileTag))
            return false;

        skipSpace();

        if (startsWith ("/>"))
        {
            p += 2;
            return atEnd();
        }

        if (*p++ != '>')
            return false;

        for (;;)
        {
            skipSpace();

            if (startsWith ("</"))
            {
                p += 2;

                if (! startsWith (fileTag))
                    return false;

                p += std::strlen (fileTag);
                skipSpace();
                return *p++ == '>' && atEnd();
            }

            if (! openTag (valueTag) || ! readValue (entries))
                return false;
        }
    }

private:
    // One "VALUE" element's attributes up to its "/>"; as JUCE reads them, the first "name" and
    // the first "val" count, and an element without a name is skipped.
    bool readValue (Entries& entries)
    {
        std::optional<juce::String> name, value;

        for (;;)
        {
            skipSpace();

            if (startsWith ("/>"))
            {
                p += 2;
                break;
            }

            const auto* attributeStart = p;

            while (isNameCharacter (*p))
                ++p;

            if (p == attributeStart)
                return false;

            const std::string_view attribute (attributeStart, (size_t) (p - attributeStart));
            skipSpace();

            if (*p++ != '=')
                return false;

            skipSpace();
            juce::String text;

            if (! readQuoted (text))
                return false;

            if (attribute == nameAttribute && ! name)
                name = text;
            else if (attribute == valueAttribute && ! value)
                value = text;
        }

        if (name && name->isNotEmpty())
            entries.emplace_back (*name, value.value_or (juce::String()));

        return true;
    }

    bool readQuoted (juce::String& result)
    {
        const auto quote = *p;

        if (quote != '"' && quote != '\'')
            return false;

        const auto* start = ++p;
        skipPlain (quote);

        if (*p == quote)
        {
            result = juce::String (juce::CharPointer_UTF8 (start), juce::CharPointer_UTF8 (p++));
            return true;
        }

        juce::String text { juce::CharPointer_UTF8 (start), juce::CharPointer_UTF8 (p) };

        while (*p != quote)
        {
            if (*p == 0 || ! readEntity (text))
                return false;

            start = p;
            skipPlain (quote);
            text.appendCharPointer (juce::CharPointer_UTF8 (start), juce::CharPointer_UTF8 (p));
        }

        ++p;
        result = text;
        return true;
    }

    // The five named entities as written, and a character by its number.
    bool readEntity (juce::String& text)
    {
        ++p;

        for (const auto& [name, character] : { std::pair { "amp;", '&' }, std::pair { "quot;", '"' }, std::pair { "apos;", '\'' },
                                               std::pair { "lt;", '<' }, std::pair { "gt;", '>' } })
        {
            if (startsWith (name))
            {
                p += std::strlen (name);
                text += character;
                return true;
            }
        }

        if (*p++ != '#')
            return false;

        const bool hex = *p == 'x' || *p == 'X';
        p += hex ? 1 : 0;

        juce::uint32 code = 0;
        int digits = 0;

        for (; digits < (hex ? 6 : 7); ++digits, ++p)
        {
            const auto digit = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) *p)
                                   : (*p >= '0' && *p <= '9' ? *p - '0' : -1);

            if (digit < 0)
                break;

            code = code * (hex ? 16u : 10u) + (juce::uint32) digit;
        }

        if (digits == 0 || *p++ != ';' || code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;

        text << (juce::juce_wchar) code;
        return true;
    }

    void skipPlain (char quote)
    {
        while (*p != quote && *p != '&' && *p != 0)
            ++p;
    }

    bool openTag (const char* tag)
    {
        if (*p != '<' || std::strncmp (p + 1, tag, std::strlen (tag)) != 0)
            return false;

        p += 1 + std::strlen (tag);
        return ! isNameCharacter (*p);
    }

    bool atEnd()
    {
        skipSpace();
        return *p == 0;
    }

    bool startsWith (const char* text) const { return std::strncmp (p, text, std::strlen (text)) == 0; }

    void skipSpace()
    {
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
            ++p;
    }

    // As JUCE's parser reads a name, in ASCII; a name with any other character is left to it.
    static bool isNameCharacter (char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '_' || c == '-' || c == ':' || c == '.';
    }

    const char* p;
};

// JUCE's writer keeps these characters as they are in an attribute and writes every other one
// as an entity (a named one for the four XML needs, else its number).
bool isKeptAsIs (juce::uint32 c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || (c != 0 && c < 128 && std::strchr (" .,;:-()_+=?!$#@[]/|*%~{}'\\", (int) c) != nullptr);
}

void writeEscaped (juce::OutputStream& out, const juce::String& text)
{
    const auto* run = text.toRawUTF8();
    auto t = text.getCharPointer();

    for (;;)
    {
        const auto* here = t.getAddress();
        const auto c = (juce::uint32) t.getAndAdvance();

        if (isKeptAsIs (c))
            continue;

        out.write (run, (size_t) (here - run));
        run = t.getAddress();

        switch (c)
        {
            case 0:     return;
            case '&':   out << "&amp;"; break;
            case '"':   out << "&quot;"; break;
            case '>':   out << "&gt;"; break;
            case '<':   out << "&lt;"; break;
            default:    out << "&#" << (int) c << ';'; break;
        }
    }
}

// A value that is XML, kept as an element inside its "VALUE" as JUCE writes it: JUCE's own
// writer, with the lines of a one-value file around it cut away.
void writeXmlValue (juce::OutputStream& out, const juce::String& key, std::unique_ptr<juce::XmlElement> element)
{
    juce::XmlElement doc (fileTag);
    auto* value = doc.createNewChildElement (valueTag);
    value->setAttribute (nameAttribute, key);
    value->addChildElement (element.release());

    juce::MemoryOutputStream text;
    doc.writeTo (text, juce::XmlElement::TextFormat().withoutHeader());

    const auto head = std::strlen ("<PROPERTIES>"), tail = std::strlen ("\r\n</PROPERTIES>\r\n");
    jassert (text.getDataSize() > head + tail);
    out.write (static_cast<const char*> (text.getData()) + head, text.getDataSize() - head - tail);
}
} // namespace

std::optional<Entries> parse (const juce::String& text)
{
    const auto size = (juce::int64) std::strlen (text.toRawUTF8());

    if (size > sizeLimitBytes)
        return std::nullopt;

    Entries entries;

    if (FlatReader (text.toRawUTF8()).read (entries))
        return entries;

    if (size > generalLimitBytes)
        return std::nullopt;

    const auto doc = parseGuarded (text, fileTag);

    if (doc == nullptr)
        return std::nullopt;

    entries.clear();

    for (auto* e : doc->getChildWithTagNameIterator (valueTag))
    {
        const auto name = e->getStringAttribute (nameAttribute);

        if (name.isNotEmpty())
            entries.emplace_back (name, e->getFirstChildElement() != nullptr
                                            ? e->getFirstChildElement()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                            : e->getStringAttribute (valueAttribute));
    }

    return entries;
}

void write (juce::OutputStream& out, const Entries& entries)
{
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";

    if (entries.empty())
    {
        out << "<PROPERTIES/>\r\n";
        return;
    }

    out << "<PROPERTIES>";

    // JUCE breaks an element's attributes onto a new line, indented under the first, once the
    // line has passed this many characters.
    constexpr juce::int64 wrapAfter = 60;

    for (const auto& [key, value] : entries)
    {
        // As JUCE stores them: a value that is XML itself is kept as an element.
        if (auto element = value.containsChar ('<') ? parseGuarded (value) : nullptr)
        {
            writeXmlValue (out, key, std::move (element));
            continue;
        }

        out << "\r\n  <VALUE";

        const auto start = out.getPosition();
        out << " name=\"";
        writeEscaped (out, key);
        out << "\"";

        if (out.getPosition() - start > wrapAfter)
            out << "\r\n        ";

        out << " val=\"";
        writeEscaped (out, value);
        out << "\"/>";
    }

    out << "\r\n</PROPERTIES>\r\n";
}
} // namespace pelk::properties
