/*
 * Turns font data embedded in the binary into typefaces and hands out fonts of a requested height
 * on them. Each typeface is a function-local static, so it is created on the first call and reused
 * after that. The licence texts come from embedded assets, and a missing or empty asset
 * contributes nothing.
 */
#include "kit/Fonts.h"

#include <PelkFonts.h>
#include <QvlAssets.h>

namespace
{
juce::Typeface::Ptr load (const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}

juce::Font fontOn (const juce::Typeface::Ptr& typeface, float height)
{
    return juce::Font (typeface).withHeight (height);
}

// A licence asset that is missing or empty contributes nothing.
juce::String textOf (const char* data, int size)
{
    if (data == nullptr || size <= 0 || data[0] == 0)
        return {};

    return juce::String::fromUTF8 (data, size);
}
} // namespace

namespace pelk::fonts
{
juce::Typeface::Ptr sansTypeface (Weight weight)
{
    // All four weights are loaded on the first call, whichever weight is asked for.
    static const juce::Typeface::Ptr regular = load (PelkFonts::InterRegular_ttf, PelkFonts::InterRegular_ttfSize);
    static const juce::Typeface::Ptr medium = load (PelkFonts::InterMedium_ttf, PelkFonts::InterMedium_ttfSize);
    static const juce::Typeface::Ptr semiBold = load (PelkFonts::InterSemiBold_ttf, PelkFonts::InterSemiBold_ttfSize);
    static const juce::Typeface::Ptr bold = load (PelkFonts::InterBold_ttf, PelkFonts::InterBold_ttfSize);

    // Ties the licence texts to the fonts they cover, so no build carries one without the other.
    static const bool licencesKept = licences().isNotEmpty();
    juce::ignoreUnused (licencesKept);

    // Any value other than Bold, SemiBold or Medium falls through to Regular.
    if (weight == Bold)
        return bold;
    if (weight == SemiBold)
        return semiBold;
    if (weight == Medium)
        return medium;

    return regular;
}

juce::Font sans (float height, Weight weight)
{
    return fontOn (sansTypeface (weight), height);
}

juce::Font brand (float height)
{
    // Loaded on the first call of brand, not with the Inter weights.
    static const juce::Typeface::Ptr face = load (PelkFonts::MichromaRegular_ttf, PelkFonts::MichromaRegular_ttfSize);
    return fontOn (face, height);
}

juce::String licences()
{
    juce::String text;
    // Every text is followed by a blank line even when it is empty. Missing assets therefore still
    // leave their blank lines.
    text << textOf (PelkFonts::InterOFL_txt, PelkFonts::InterOFL_txtSize) << "\n\n"
         << textOf (PelkFonts::JetBrainsMonoOFL_txt, PelkFonts::JetBrainsMonoOFL_txtSize) << "\n\n"
         << textOf (PelkFonts::MichromaOFL_txt, PelkFonts::MichromaOFL_txtSize) << "\n\n"
         << textOf (PelkFonts::ChakraPetchOFL_txt, PelkFonts::ChakraPetchOFL_txtSize) << "\n\n";
    return text;
}
} // namespace pelk::fonts

namespace qvl::style::fonts
{
juce::Font printed (float height, int weight)
{
    // IBM Plex Sans Condensed has three weights here, and all three load on the first call.
    static const juce::Typeface::Ptr regular = load (QvlAssets::IBMPlexSansCondensedRegular_ttf, QvlAssets::IBMPlexSansCondensedRegular_ttfSize);
    static const juce::Typeface::Ptr medium = load (QvlAssets::IBMPlexSansCondensedMedium_ttf, QvlAssets::IBMPlexSansCondensedMedium_ttfSize);
    static const juce::Typeface::Ptr semiBold = load (QvlAssets::IBMPlexSansCondensedSemiBold_ttf, QvlAssets::IBMPlexSansCondensedSemiBold_ttfSize);

    static const bool licencesKept = licences().isNotEmpty();
    juce::ignoreUnused (licencesKept);

    // The cast to unsigned sends negative weights to the default, so -1 gives SemiBold.
    switch ((unsigned int) weight)
    {
        case 0:  return fontOn (regular, height);
        case 1:  return fontOn (medium, height);
        default: return fontOn (semiBold, height);
    }
}

juce::Font caps (float height)
{
    // A height of 10 gives Medium at 11.4.
    return printed (1.14f * height, 1).withExtraKerningFactor (0.1f);
}

juce::String licences()
{
    // One blank line goes between the two texts, with none after the last, unlike
    // pelk::fonts::licences.
    return textOf (QvlAssets::IBMPlexSansCondensedOFL_txt, QvlAssets::IBMPlexSansCondensedOFL_txtSize)
         + "\n\n"
         + textOf (QvlAssets::UnboundedOFL_txt, QvlAssets::UnboundedOFL_txtSize);
}
} // namespace qvl::style::fonts
