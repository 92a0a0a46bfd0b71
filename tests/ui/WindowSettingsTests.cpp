/*
 * Tests the window settings store against the XML file it writes in the user's config folder; its
 * keys join a setting name and a product name, as in zoom.Tarvik. Each test drives settings::
 * calls, reads the result back from disk with onDisk, and uses the file's identifier to tell
 * whether a call rewrote the file at all. The cases pin down rounding zooms to hundredths, writing
 * only on change, parsing stored text for zooms, flags and bounds, and keeping another writer's
 * keys.
 */
#include "kit/WindowSettings.h"

#include <gtest/gtest.h>

namespace
{
using namespace pelk;

// JUCE expands the leading tilde to the home folder, so this is the path settings::file() must
// report.
juce::File settingsPath()
{
    return juce::File ("~/.config/pelkaudio/Window.settings");
}

// What is on disk, key by key.
std::map<juce::String, juce::String> onDisk()
{
    // Stays empty when the file is absent or not XML, so lookups with [] then give empty strings.
    std::map<juce::String, juce::String> values;

    // Reads the layout JUCE writes for a properties file: one VALUE element per key, with name and
    // val attributes.
    if (const auto xml = juce::parseXML (settingsPath()))
        for (auto* e : xml->getChildWithTagNameIterator ("VALUE"))
            values[e->getStringAttribute ("name")] = e->getStringAttribute ("val");

    return values;
}

// A file that was not written again keeps its inode: every write replaces it with a new file.
juce::uint64 fileVersion()
{
    return settingsPath().getFileIdentifier();
}

TEST (WindowSettings, LivesInTheUsersApplicationDataFolder)
{
    // Any save creates the file; as the next test shows, reading alone does not.
    settings::saveFlag ("Tarvik", "slimView", true);

    EXPECT_EQ (settings::file().getFile(), settingsPath());
    EXPECT_TRUE (settingsPath().existsAsFile());
    // No pelkaudio folder may be made directly in the home folder.
    EXPECT_FALSE (juce::File ("~/pelkaudio").exists());
}

TEST (WindowSettings, ZoomIsStoredRoundedToHundredthsAndWrittenAtOnce)
{
    // With nothing stored, the default comes back, and the read must not create the file.
    EXPECT_EQ (settings::zoomFor ("Tarvik", 1.0), 1.0);
    EXPECT_FALSE (settingsPath().exists());

    settings::saveZoom ("Tarvik", 1.237);

    // 1.237 is stored as 1.24, and the next read returns that rounded value, not 1.237.
    EXPECT_EQ (onDisk()["zoom.Tarvik"], "1.24");
    EXPECT_DOUBLE_EQ (settings::zoomFor ("Tarvik", 1.0), 1.24);
    // A key with another product name stays unset, so its own default is returned.
    EXPECT_DOUBLE_EQ (settings::zoomFor ("Tarvik Slim", 0.8), 0.8);
}

TEST (WindowSettings, ZoomRoundsHalvesToEven)
{
    struct Case { double zoom; const char* stored; };

    // 0.125 and 0.375 are exact in binary, so they test the tie rule: each goes to the even
    // hundredth, 0.12 and 0.38. 1.996 rounds up to 2.00, which is written as 2.0.
    for (const auto& c : { Case { 0.125, "0.12" }, Case { 0.375, "0.38" }, Case { 1.994, "1.99" },
                           Case { 1.996, "2.0" }, Case { 0.5, "0.5" } })
    {
        settings::saveZoom ("Tarvik EQ", c.zoom);
        EXPECT_EQ (onDisk()["zoom.Tarvik EQ"], c.stored) << c.zoom;
    }
}

TEST (WindowSettings, ZoomThatRoundsToTheStoredValueWritesNothing)
{
    settings::saveZoom ("Tarvik", 1.24);
    const auto version = fileVersion();

    // Both round to 1.24, equal to what is stored, so neither rewrites the file.
    settings::saveZoom ("Tarvik", 1.2449);
    settings::saveZoom ("Tarvik", 1.2351);
    EXPECT_EQ (fileVersion(), version);

    settings::saveZoom ("Tarvik", 1.25);
    EXPECT_NE (fileVersion(), version);
    EXPECT_EQ (onDisk()["zoom.Tarvik"], "1.25");
}

TEST (WindowSettings, FlagIsWrittenOnlyWhenItChanges)
{
    settings::saveFlag ("Tarvik", "slimView", false);
    EXPECT_EQ (onDisk()["slimView.Tarvik"], "0");
    // The stored false wins over the true default.
    EXPECT_FALSE (settings::flagFor ("Tarvik", "slimView", true));

    const auto version = fileVersion();
    // Saving the same value again must leave the file as it was.
    settings::saveFlag ("Tarvik", "slimView", false);
    EXPECT_EQ (fileVersion(), version);

    settings::saveFlag ("Tarvik", "slimView", true);
    EXPECT_EQ (onDisk()["slimView.Tarvik"], "1");
    EXPECT_TRUE (settings::flagFor ("Tarvik", "slimView", false));
    // A flag that was never stored gives back its default.
    EXPECT_TRUE (settings::flagFor ("Tarvik", "stageViewFine", true));
}

// A stored zoom or flag that is no finite number counts as missing.
TEST (WindowSettings, NonNumbersReadAsMissing)
{
    struct Case { const char* text; std::optional<double> zoom; std::optional<bool> flag; };

    // As the cases show, a flag reads a number truncated toward zero: 0.75 and 0.01 read false,
    // while 1.5, 2 and -1 read true. Surrounding spaces are allowed. Trailing letters, words, an
    // empty string and values that overflow to infinity read as missing.
    for (const auto& c : { Case { "1.5", 1.5, true }, Case { " 0.75 ", 0.75, false }, Case { "0", 0.0, false },
                           Case { "2", 2.0, true }, Case { "-1", -1.0, true }, Case { "1e-2", 0.01, false },
                           Case { "nan", {}, {} }, Case { "inf", {}, {} }, Case { "-inf", {}, {} }, Case { "1e999", {}, {} },
                           Case { "abc", {}, {} }, Case { "", {}, {} }, Case { "1.5x", {}, {} }, Case { "true", {}, {} } })
    {
        SCOPED_TRACE (juce::String (c.text).quoted());
        settings::file().setValue ("zoom.Tarvik", c.text);
        settings::file().setValue ("slimView.Tarvik", c.text);

        // Both flag defaults are tried, so a missing value can be told apart from a stored false
        // or true.
        EXPECT_EQ (settings::zoomFor ("Tarvik", 3.0), c.zoom.value_or (3.0));
        EXPECT_EQ (settings::flagFor ("Tarvik", "slimView", true), c.flag.value_or (true));
        EXPECT_EQ (settings::flagFor ("Tarvik", "slimView", false), c.flag.value_or (false));
    }
}

TEST (WindowSettings, NonFiniteZoomIsNotStored)
{
    settings::saveZoom ("Tarvik", std::numeric_limits<double>::quiet_NaN());
    settings::saveZoom ("Tarvik", std::numeric_limits<double>::infinity());

    // Neither call writes, so the file is never created.
    EXPECT_FALSE (settingsPath().exists());
}

TEST (WindowSettings, BoundsRoundTripWithNegativeCoordinates)
{
    // Negative coordinates round-trip unchanged, written as space-separated x, y, width and
    // height.
    settings::saveBounds ("Tarvik", "stageView", { -1200, 45, 1090, 540 });

    EXPECT_EQ (onDisk()["stageView.bounds.Tarvik"], "-1200 45 1090 540");
    EXPECT_EQ (settings::boundsFor ("Tarvik", "stageView"), juce::Rectangle<int> (-1200, 45, 1090, 540));

    const auto version = fileVersion();
    // The same bounds again, so the file is not rewritten.
    settings::saveBounds ("Tarvik", "stageView", { -1200, 45, 1090, 540 });
    EXPECT_EQ (fileVersion(), version);
}

TEST (WindowSettings, BoundsWithoutSizeRemoveTheKey)
{
    settings::saveBounds ("Tarvik", "stageView", { 10, 20, 300, 400 });
    settings::saveZoom ("Tarvik", 1.1);

    // A zero width removes the key rather than storing empty bounds; other keys, such as the zoom,
    // stay.
    settings::saveBounds ("Tarvik", "stageView", { 10, 20, 0, 400 });
    EXPECT_EQ (onDisk().count ("stageView.bounds.Tarvik"), 0u);
    EXPECT_EQ (onDisk()["zoom.Tarvik"], "1.1");
    EXPECT_EQ (settings::boundsFor ("Tarvik", "stageView"), juce::Rectangle<int>());

    // A key that was never stored reads as an empty rectangle, the same as a removed one.
    EXPECT_EQ (settings::boundsFor ("Tarvik", "neverStored"), juce::Rectangle<int>());
}

// Malformed text gives whatever numbers it parses to: the callers clamp.
TEST (WindowSettings, BoundsTextParsesTokenByToken)
{
    struct Case { const char* text; juce::Rectangle<int> bounds; };

    // Tokens split at commas, semicolons and whitespace, and leading separators are skipped. Two
    // spaces in a row make an empty token that reads 0 and shifts the rest, so 10  20 300 400
    // gives 10, 0, 20, 300. Each token reads its leading integer: 12px gives 12, 7.9 gives 7, +8
    // gives 8 and abc gives 0. A fifth token is ignored, and missing tokens read 0.
    for (const auto& c : { Case { "10,20;300 400", { 10, 20, 300, 400 } },
                           Case { "10  20 300 400", { 10, 0, 20, 300 } },
                           Case { "  \t5 6 7 8", { 5, 6, 7, 8 } },
                           Case { "-3\n4\r5\t6", { -3, 4, 5, 6 } },
                           Case { "abc 1 x2 2", { 0, 1, 0, 2 } },
                           Case { "12px 7.9 +8 9 10", { 12, 7, 8, 9 } },
                           Case { "10", { 10, 0, 0, 0 } },
                           Case { "", { 0, 0, 0, 0 } } })
    {
        settings::file().setValue ("stageView.bounds.Tarvik", c.text);
        EXPECT_EQ (settings::boundsFor ("Tarvik", "stageView"), c.bounds) << juce::String (c.text).quoted();
    }
}

// Another program (another plug-in, the application) writes the same file between our reads
// and writes: neither loses the other's keys, and our reads see its values.
TEST (WindowSettings, TwoWritersKeepEachOthersKeys)
{
    // A second SettingsFile on the same path stands for the other program, with its own in-memory
    // copy.
    SettingsFile otherProgram (settingsPath());

    settings::saveZoom ("Tarvik", 1.5);
    otherProgram.setValue ("zoom.Tarvik EQ", "0.75");
    settings::saveFlag ("Tarvik", "slimView", true);
    otherProgram.setValue ("zoom.Tarvik", "1.25");

    // The read returns the other program's 1.25, so reads see the file, not only what is held in
    // memory.
    EXPECT_DOUBLE_EQ (settings::zoomFor ("Tarvik", 1.0), 1.25);

    // Equal to what memory held before the other program's write, but not to the file.
    settings::saveZoom ("Tarvik", 1.5);
    // One more write of ours, after which all four keys from both writers must be on disk.
    settings::saveBounds ("Tarvik", "stageView", { 1, 2, 3, 4 });

    const auto values = onDisk();
    EXPECT_EQ (values.at ("zoom.Tarvik"), "1.5");
    EXPECT_EQ (values.at ("zoom.Tarvik EQ"), "0.75");
    EXPECT_EQ (values.at ("slimView.Tarvik"), "1");
    EXPECT_EQ (values.at ("stageView.bounds.Tarvik"), "1 2 3 4");
    // The other program's reader sees our flag too.
    EXPECT_EQ (otherProgram.getValue ("slimView.Tarvik"), juce::String ("1"));
}
} // namespace
