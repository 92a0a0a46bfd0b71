// Writes the maker's two wordmarks, Quorvel-wordmark.svg and Quorvel-block-wordmark.svg, as SVG
// documents of paths only, from the outlines of an embedded font. Run once by whoever changes the
// artwork (scripts/make-wordmarks); the SVGs are committed and embedded like the fonts.
//
// The plain wordmark is the name alone in a 729 × 146.43 view box, one path. The block wordmark
// frames the same letters, at the same size, in a rounded block: a 782.48 × 181.44 view box with
// the frame as its first path (even-odd, so the inner edge cuts it out) and the letters as its
// second. The editors size the block by the letters' height, so the two proportions matter.

#include <juce_graphics/juce_graphics.h>

#include <iostream>

namespace
{
constexpr auto name = "Quorvel";

constexpr float plainWidth = 729.0f;
constexpr float plainHeight = 146.43f;
constexpr float blockWidth = 782.48f;
constexpr float blockHeight = 181.44f;

// The extra kerning of the letters, as a factor of the font height.
constexpr float letterTracking = -0.03f;

// The frame of the block wordmark, in view-box units.
constexpr float frameThickness = 9.0f;
constexpr float frameCorner = 22.0f;

juce::String number (float v)
{
    auto text = juce::String (v, 2);

    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");

    return text == "-0" ? juce::String ("0") : text;
}

// SVG path data with absolute commands, which JUCE's own Path::toString does not write.
juce::String svgPathData (const juce::Path& path)
{
    juce::StringArray parts;
    juce::Path::Iterator it (path);

    while (it.next())
    {
        using E = juce::Path::Iterator::PathElementType;

        switch (it.elementType)
        {
            case E::startNewSubPath: parts.add ("M" + number (it.x1) + " " + number (it.y1)); break;
            case E::lineTo:          parts.add ("L" + number (it.x1) + " " + number (it.y1)); break;
            case E::quadraticTo:     parts.add ("Q" + number (it.x1) + " " + number (it.y1) + " " + number (it.x2) + " " + number (it.y2)); break;
            case E::cubicTo:         parts.add ("C" + number (it.x1) + " " + number (it.y1) + " " + number (it.x2) + " " + number (it.y2)
                                                + " " + number (it.x3) + " " + number (it.y3)); break;
            case E::closePath:       parts.add ("Z"); break;
        }
    }

    return parts.joinIntoString ("");
}

juce::Path lettersAt (const juce::Font& font, float tracking)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font.withExtraKerningFactor (tracking), name, 0.0f, 0.0f);

    juce::Path path;
    glyphs.createPath (path);
    return path;
}

// The letters with their ink exactly filling the plain view box. The face is wider than the box's
// proportion: the letters close up a little, then the outlines are narrowed to the box.
juce::Path fittedLetters (const juce::Font& font)
{
    auto letters = lettersAt (font, letterTracking);
    const auto natural = letters.getBounds();

    letters.applyTransform (juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                                .getTransformToFit (natural, { 0.0f, 0.0f, plainWidth, plainHeight }));

    std::cout << "narrowed to " << (plainWidth / plainHeight) / (natural.getWidth() / natural.getHeight()) << " of the width\n";
    return letters;
}

juce::String svgDocument (float width, float height, const juce::StringArray& paths)
{
    juce::String svg;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << number (width) << "\" height=\"" << number (height)
        << "\" viewBox=\"0 0 " << number (width) << " " << number (height) << "\">\n";

    for (const auto& p : paths)
        svg << p << "\n";

    svg << "</svg>\n";
    return svg;
}

bool write (const juce::File& file, const juce::String& text)
{
    if (! file.replaceWithText (text, false, false, "\n"))
    {
        std::cerr << "cannot write " << file.getFullPathName() << "\n";
        return false;
    }

    std::cout << file.getFileName() << ": " << file.getSize() << " bytes\n";
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: " << argv[0] << " <font.ttf> <output folder>\n";
        return 2;
    }

    juce::MemoryBlock fontData;

    if (! juce::File (argv[1]).loadFileAsData (fontData))
    {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 1;
    }

    const auto typeface = juce::Typeface::createSystemTypefaceFor (fontData.getData(), fontData.getSize());
    const auto letters = fittedLetters (juce::Font (typeface).withHeight (200.0f));

    juce::Path frame;
    frame.addRoundedRectangle (0.0f, 0.0f, blockWidth, blockHeight, frameCorner);
    frame.addRoundedRectangle (frameThickness, frameThickness, blockWidth - 2.0f * frameThickness,
                               blockHeight - 2.0f * frameThickness, frameCorner - frameThickness);

    auto framedLetters = letters;
    framedLetters.applyTransform (juce::AffineTransform::translation ((blockWidth - plainWidth) / 2.0f,
                                                                      (blockHeight - plainHeight) / 2.0f));

    const juce::File folder (argv[2]);

    const auto plain = svgDocument (plainWidth, plainHeight,
                                    { "<path fill=\"currentColor\" d=\"" + svgPathData (letters) + "\"/>" });
    const auto block = svgDocument (blockWidth, blockHeight,
                                    { "<path fill=\"currentColor\" fill-rule=\"evenodd\" d=\"" + svgPathData (frame) + "\"/>",
                                      "<path fill=\"currentColor\" d=\"" + svgPathData (framedLetters) + "\"/>" });

    return write (folder.getChildFile ("Quorvel-wordmark.svg"), plain)
                && write (folder.getChildFile ("Quorvel-block-wordmark.svg"), block)
             ? 0 : 1;
}
