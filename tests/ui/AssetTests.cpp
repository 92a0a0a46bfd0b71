/*
 * Checks the two embedded resource sets against the vendored asset files. It covers the order of
 * their name and file-name lists, that each name returns exactly its file's bytes, that unknown
 * names return null with a zero size, and how the name lookup behaves when two names share a hash.
 * A Set bundles one set's lookup functions and lists, so one loop can walk both sets.
 */
#include <PelkFonts.h>
#include <QvlAssets.h>

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace
{
// Function pointers and lists of one resource set; names and files are parallel arrays indexed
// together, both bounded by count.
struct Set
{
    const char* label;
    const char* (*lookup) (const char*, int&);
    const char* (*originalName) (const char*);
    const char** names;
    const char** files;
    int count;
    // SVG files sit in the wordmark folder and everything else, licence texts included, in the
    // fonts folder; e.g. a .txt file resolves to fonts.
    const char* folderOf (const juce::String& file) const { return file.endsWith (".svg") ? "wordmark" : "fonts"; }
};

const Set pelkFonts { "PelkFonts", PelkFonts::getNamedResource, PelkFonts::getNamedResourceOriginalFilename,
                      PelkFonts::namedResourceList, PelkFonts::originalFilenames, PelkFonts::namedResourceListSize };
const Set qvlAssets { "QvlAssets", QvlAssets::getNamedResource, QvlAssets::getNamedResourceOriginalFilename,
                      QvlAssets::namedResourceList, QvlAssets::originalFilenames, QvlAssets::namedResourceListSize };

juce::StringArray listOf (const char** items, int count)
{
    juce::StringArray list;

    for (int i = 0; i < count; ++i)
        list.add (items[i]);

    return list;
}

TEST (EmbeddedResources, ListTheResourcesAndFilesInOrder)
{
    // Pins the order, so adding, removing or reordering a vendored file fails here until the lists
    // are updated; names and files must line up index by index.
    EXPECT_EQ (listOf (pelkFonts.names, pelkFonts.count),
               juce::StringArray ({ "InterRegular_ttf", "InterMedium_ttf", "InterSemiBold_ttf", "InterBold_ttf",
                                    "JetBrainsMonoRegular_ttf", "JetBrainsMonoBold_ttf", "MichromaRegular_ttf",
                                    "ChakraPetchSemiBold_ttf", "InterOFL_txt", "JetBrainsMonoOFL_txt",
                                    "MichromaOFL_txt", "ChakraPetchOFL_txt" }));
    EXPECT_EQ (listOf (pelkFonts.files, pelkFonts.count),
               juce::StringArray ({ "Inter-Regular.ttf", "Inter-Medium.ttf", "Inter-SemiBold.ttf", "Inter-Bold.ttf",
                                    "JetBrainsMono-Regular.ttf", "JetBrainsMono-Bold.ttf", "Michroma-Regular.ttf",
                                    "ChakraPetch-SemiBold.ttf", "Inter-OFL.txt", "JetBrainsMono-OFL.txt",
                                    "Michroma-OFL.txt", "ChakraPetch-OFL.txt" }));
    EXPECT_EQ (listOf (qvlAssets.names, qvlAssets.count),
               juce::StringArray ({ "UnboundedExtraBold_ttf", "UnboundedLight_ttf", "IBMPlexSansCondensedRegular_ttf",
                                    "IBMPlexSansCondensedMedium_ttf", "IBMPlexSansCondensedSemiBold_ttf",
                                    "UnboundedOFL_txt", "IBMPlexSansCondensedOFL_txt", "Quorvelwordmark_svg",
                                    "Quorvelblockwordmark_svg" }));
    EXPECT_EQ (listOf (qvlAssets.files, qvlAssets.count),
               juce::StringArray ({ "Unbounded-ExtraBold.ttf", "Unbounded-Light.ttf", "IBMPlexSansCondensed-Regular.ttf",
                                    "IBMPlexSansCondensed-Medium.ttf", "IBMPlexSansCondensed-SemiBold.ttf",
                                    "Unbounded-OFL.txt", "IBMPlexSansCondensed-OFL.txt", "Quorvel-wordmark.svg",
                                    "Quorvel-block-wordmark.svg" }));
}

// Every resource comes back by its name with exactly the bytes of the vendored file it was made
// from, and names that file.
TEST (EmbeddedResources, EveryNameRoundTripsToItsVendoredFile)
{
    for (const auto* set : { &pelkFonts, &qvlAssets })
    {
        for (int i = 0; i < set->count; ++i)
        {
            SCOPED_TRACE (juce::String (set->label) + "::" + set->names[i]);

            // Starts at -1, so a lookup that never writes the size fails the size check.
            int size = -1;
            const auto* data = set->lookup (set->names[i], size);
            ASSERT_NE (data, nullptr);

            const juce::String fileName (set->originalName (set->names[i]));
            EXPECT_EQ (fileName, juce::String (set->files[i]));

            // The vendored file is looked up under TARVIK_ASSETS, in the folder folderOf picks for
            // its file name.
            const auto file = juce::File (TARVIK_ASSETS).getChildFile (set->folderOf (fileName)).getChildFile (fileName);
            juce::MemoryBlock vendored;
            ASSERT_TRUE (file.loadFileAsData (vendored)) << file.getFullPathName();

            EXPECT_EQ ((size_t) size, vendored.getSize());
            EXPECT_TRUE (vendored.matches (data, (size_t) size));
        }
    }
}

TEST (EmbeddedResources, UnknownNamesGiveNothing)
{
    // Names must match exactly: a trailing space or a different case finds nothing, and the empty
    // name is no resource.
    for (const auto* name : { "abc", "", "InterRegular_ttf ", "interregular_ttf" })
    {
        int size = -1;
        // Each miss must also write zero over the -1 size.
        EXPECT_EQ (PelkFonts::getNamedResource (name, size), nullptr) << name;
        EXPECT_EQ (size, 0);
    }

    int size = -1;
    EXPECT_EQ (QvlAssets::getNamedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);

    EXPECT_EQ (juce::String (PelkFonts::getNamedResourceOriginalFilename ("InterBold_ttf")), "Inter-Bold.ttf");
    // File-name lookups are per set, so a valid name of one set is unknown to the other.
    EXPECT_EQ (PelkFonts::getNamedResourceOriginalFilename ("Quorvelwordmark_svg"), nullptr) << "a name of the other set";
    EXPECT_EQ (QvlAssets::getNamedResourceOriginalFilename ("InterBold_ttf"), nullptr);
    EXPECT_EQ (QvlAssets::getNamedResourceOriginalFilename (""), nullptr);
}

// The lookup compares hashes only: 31·'N' + 'J' equals 31·'M' + 'i', so this other name finds
// the Michroma font, while the file-name lookup, which compares names, knows nothing of it.
TEST (EmbeddedResources, ANameWithTheSameHashFindsTheDataButNoFileName)
{
    juce::int32 hash = 0;
    // Recomputes the name hash: multiply by 31 and add each character taken as signed. The
    // arithmetic is unsigned, so overflow wraps instead of being undefined.
    for (const char c : std::string ("MichromaRegular_ttf"))
        hash = (juce::int32) (31u * (juce::uint32) hash + (juce::uint32) (juce::int8) c);
    EXPECT_EQ (hash, -322381775);

    int size = 0;
    const auto* real = PelkFonts::getNamedResource ("MichromaRegular_ttf", size);
    EXPECT_EQ (size, PelkFonts::MichromaRegular_ttfSize);

    int collidingSize = 0;
    // The colliding name returns the very same pointer and size as the real one.
    EXPECT_EQ (PelkFonts::getNamedResource ("NJchromaRegular_ttf", collidingSize), real);
    EXPECT_EQ (collidingSize, size);
    EXPECT_EQ (PelkFonts::getNamedResourceOriginalFilename ("NJchromaRegular_ttf"), nullptr);
}
} // namespace
