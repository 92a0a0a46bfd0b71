/*
 * Tests how VoxPresets finds, names, reads and writes preset files on Linux. Fixtures come from
 * the support header: writeText puts a preset text into a folder, folder picks a build's preset
 * folder, and presetText builds a document. Each test then calls a VoxPresets static function and
 * checks its answer against the files on disk. The folder tests compare the search order across
 * folders, the name tests check that typed or stored names stay inside the first folder, and the
 * read and write tests check size, depth and entity limits and that a failed write leaves nothing
 * behind.
 */
#include "PresetSupport.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

using namespace presettest;

namespace
{
// JUCE expands "~" to the user's home, so the expected folders are built the same way the ones
// under test resolve.
juce::File home (const juce::String& path)
{
    return juce::File ("~").getChildFile (path);
}

// Lists every file and directory directly in the folder, hidden ones included because
// ignoreHiddenFiles is not passed, so a leftover temporary file from a save would show up here.
juce::StringArray filesIn (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (f.getFileName());

    // A case-sensitive sort gives a fixed order to compare with the expected arrays.
    names.sort (false);
    return names;
}
} // namespace

// On Linux the application support and library folders are both the user's configuration folder,
// so the last two older folders are one.
TEST (PresetFiles, EachBuildHasItsFolders)
{
    // Array equality compares element by element, so both the search order and the repeated last
    // entry must match.
    const juce::Array<juce::File> application { home (".config/Quorvel/Tarvik/Presets"),
                                                home (".config/BRASKOVEN/Doduv Ozizazudi/Presets"),
                                                home (".config/pelkaudio/Doduv Ozizazudi/Presets"),
                                                home (".config/pelkaudio/Doduv Ozizazudi/Presets") };
    EXPECT_EQ (VoxPresets::folders (Builds::application), application);

    for (const auto* build : Builds::plugins())
    {
        // Each plugin build has exactly one folder: its pluginName under the Quorvel configuration
        // folder.
        const juce::Array<juce::File> own { home (".config/Quorvel").getChildFile (build->pluginName).getChildFile ("Presets") };
        EXPECT_EQ (VoxPresets::folders (*build), own) << build->pluginName;
    }

    // Listing makes no folder.
    VoxPresets::names (Builds::application);
    // Holds only if the Quorvel folder was absent when the test began; listing must not create it.
    EXPECT_FALSE (home (".config/Quorvel").exists());
}

TEST (PresetFiles, APluginListsOnlyItsOwnFolder)
{
    // Application presets in two of its folders must stay invisible to the eq and compressor
    // builds, while the application sees both folders merged into one sorted list.
    writeText (folder (Builds::application), "Whole Chain", presetText ({}));
    writeText (folder (Builds::application, 1), "Old Chain", presetText ({}));
    writeText (folder (Builds::eq), "Air", presetText ({}));

    EXPECT_EQ (VoxPresets::names (Builds::eq), juce::StringArray ("Air"));
    EXPECT_TRUE (VoxPresets::names (Builds::compressor).isEmpty());
    EXPECT_EQ (VoxPresets::names (Builds::application), juce::StringArray ("Old Chain", "Whole Chain"));
}

TEST (PresetFiles, ANameInTwoFoldersIsListedOnceFromTheFirst)
{
    const auto& app = Builds::application;
    // "Morning" exists in folders 0 and 2 with different trims; the copy in the earlier folder is
    // the one listed and resolved.
    const auto morning = writeText (folder (app, 0), "Morning", presetText ({ { "inputTrim", 1.0f } }));
    writeText (folder (app, 2), "Morning", presetText ({ { "inputTrim", 2.0f } }));
    const auto evening = writeText (folder (app, 3), "Evening", presetText ({}));

    EXPECT_EQ (VoxPresets::names (app), juce::StringArray ("Evening", "Morning"));
    EXPECT_EQ (VoxPresets::fileFor (app, "Morning"), morning);
    EXPECT_EQ (VoxPresets::fileFor (app, "Evening"), evening);
    // With no file, fileFor still gives the path in the first folder where a save would go, while
    // find returns an empty File to say nothing exists.
    EXPECT_EQ (VoxPresets::fileFor (app, "Noon"), folder (app).getChildFile ("Noon.vppreset"));
    EXPECT_EQ (VoxPresets::find (app, "Noon"), juce::File());

    const auto listed = VoxPresets::list (app);
    ASSERT_EQ (listed.size(), 2u);
    // The list is sorted like names, so index 1 is Morning, after Evening.
    EXPECT_EQ (listed[1].file, morning);

    // The other is reached once the first is gone.
    morning.deleteFile();
    // Resolution follows the files on disk at each call: once folder 0's copy is gone, folder 2's
    // is returned.
    EXPECT_EQ (VoxPresets::fileFor (app, "Morning"), folder (app, 2).getChildFile ("Morning.vppreset"));
}

TEST (PresetFiles, NamesSortNaturallyAndOnlyPresetFilesDirectlyInAFolderCount)
{
    const auto& app = Builds::application;
    const auto first = folder (app);

    // Natural order gives "Take 1", "take 2", "Take 10", comparing the numbers by value and
    // ignoring case, rather than putting "Take 10" before "Take 2" by characters.
    for (const auto* name : { "Take 10", "take 2", "Take 1" })
        writeText (first, name, presetText ({}));

    // None of these four may be listed: a preset in a subfolder, a directory with the preset
    // extension, a file with another extension, and a temporary save file.
    writeText (first.getChildFile ("Archive"), "Buried", presetText ({}));
    first.getChildFile ("Folder.vppreset").createDirectory();
    first.getChildFile ("notes.txt").replaceWithText ("not a preset");
    first.getChildFile (".saving-12ab.tmp").replaceWithText ("a save in progress");

    EXPECT_EQ (VoxPresets::names (app), juce::StringArray ("Take 1", "take 2", "Take 10"));

    // A directory named like a preset is passed over: the path is still the one to write.
    EXPECT_EQ (VoxPresets::fileFor (app, "Folder"), first.getChildFile ("Folder.vppreset"));
    EXPECT_EQ (VoxPresets::find (app, "Folder"), juce::File());
}

TEST (PresetFiles, ReadsTheStageOrder)
{
    // Only five comma-separated indices 0 to 4, each used once, are taken; spaces around items are
    // ignored and "1.5" reads as 1. Too few or too many items (the trailing comma makes six), a
    // duplicate, a value out of range or too large, and empty text all give 0,1,2,3,4.
    const struct
    {
        const char* text;
        std::array<int, 5> order;
    } cases[] = {
        { "4,3,2,1,0", { 4, 3, 2, 1, 0 } },
        { " 1,0,2,3,4", { 1, 0, 2, 3, 4 } },
        { "1.5,0,2,3,4", { 1, 0, 2, 3, 4 } },
        { "2, 4,1 ,0,3", { 2, 4, 1, 0, 3 } },
        { "0,1,2,3", { 0, 1, 2, 3, 4 } },
        { "0,0,1,2,3", { 0, 1, 2, 3, 4 } },
        { "5,1,2,3,4", { 0, 1, 2, 3, 4 } },
        { "-1,1,2,3,4", { 0, 1, 2, 3, 4 } },
        { "99999999999,1,2,3,4", { 0, 1, 2, 3, 4 } },
        { "4,3,2,1,0,", { 0, 1, 2, 3, 4 } },
        { "", { 0, 1, 2, 3, 4 } },
    };

    for (const auto& c : cases)
    {
        juce::ValueTree preset ("PARAMETERS");
        preset.setProperty ("stageOrder", c.text, nullptr);
        EXPECT_EQ (VoxPresets::orderIn (preset), c.order) << '"' << c.text << '"';
    }

    // Without any stageOrder property the processor's defaultOrder comes back.
    EXPECT_EQ (VoxPresets::orderIn (juce::ValueTree ("PARAMETERS")), VoiceProcessor::defaultOrder);
}

// Values from outside are clamped to the parameter's range or, when they are no number at all,
// give the default; the parameter never sees anything outside 0..1.
TEST (PresetFiles, TargetsComeFromTheFirstMatchingChildAndStayInRange)
{
    // Expectations are in the parameter's normalised 0 to 1 form, through convertTo0to1.
    auto processor = makeProcessor();
    auto& makeup = *processor->apvts.getParameter ("compressorMakeup");
    const auto defaultValue = makeup.getDefaultValue();

    // The first child whose id matches exactly and case-sensitively wins, whatever its tag, so "3"
    // then "9" gives 3. A wrong or missing id, or no child, gives the default. Finite values past
    // the range clamp: 99 and 1e300 give 1, -1e300 gives 0. nan, inf, -inf and 1e999, too large
    // for a double, give the default.
    const struct
    {
        const char* xml;
        float expected;
    } cases[] = {
        { R"(<P><PARAM id="compressorMakeup" value="12"/></P>)", makeup.convertTo0to1 (12.0f) },
        { R"(<P><X id="compressorMakeup" value="12"/></P>)", makeup.convertTo0to1 (12.0f) },
        { R"(<P><PARAM id="compressorMakeup" value="3"/><PARAM id="compressorMakeup" value="9"/></P>)", makeup.convertTo0to1 (3.0f) },
        { R"(<P><PARAM id="compressorMakeupX" value="12"/></P>)", defaultValue },
        { R"(<P><PARAM id="compressormakeup" value="12"/></P>)", defaultValue },
        { R"(<P><PARAM value="12"/></P>)", defaultValue },
        { R"(<P/>)", defaultValue },
        { R"(<P><PARAM id="compressorMakeup" value="1e300"/></P>)", 1.0f },
        { R"(<P><PARAM id="compressorMakeup" value="-1e300"/></P>)", 0.0f },
        { R"(<P><PARAM id="compressorMakeup" value="99"/></P>)", 1.0f },
        { R"(<P><PARAM id="compressorMakeup" value="nan"/></P>)", defaultValue },
        { R"(<P><PARAM id="compressorMakeup" value="inf"/></P>)", defaultValue },
        { R"(<P><PARAM id="compressorMakeup" value="-inf"/></P>)", defaultValue },
        { R"(<P><PARAM id="compressorMakeup" value="1e999"/></P>)", defaultValue },
    };

    for (const auto& c : cases)
    {
        const auto xml = juce::parseXML (c.xml);
        ASSERT_NE (xml, nullptr) << c.xml;
        EXPECT_FLOAT_EQ (VoxPresets::targetIn (juce::ValueTree::fromXml (*xml), makeup), c.expected) << c.xml;
    }

    // Every kind of parameter, given values far outside its range, ends inside it.
    for (auto* p : processor->getParameters())
    {
        // A dynamic_cast on a reference throws std::bad_cast when the type does not match, so
        // every processor parameter must be ranged for this loop to run.
        auto& parameter = dynamic_cast<juce::RangedAudioParameter&> (*p);

        // Huge values of both signs, negative zero, a non-number and an empty value, tried on
        // every parameter kind.
        for (const auto* value : { "-1e30", "1e30", "-0", "nan", "" })
        {
            juce::ValueTree preset ("PARAMETERS");
            juce::ValueTree child ("PARAM");
            child.setProperty ("id", parameter.getParameterID(), nullptr);
            child.setProperty ("value", value, nullptr);
            preset.appendChild (child, nullptr);

            const auto target = VoxPresets::targetIn (preset, parameter);
            EXPECT_TRUE (target >= 0.0f && target <= 1.0f) << parameter.getParameterID() << " " << value << " gave " << target;
        }
    }
}

// A file the user copied in under a name the legal form would change is still the preset listed
// under that name, and never stands in for another.
TEST (PresetFiles, ANameWithCharactersALegalFileNameDropsFindsItsOwnFile)
{
    const auto& app = Builds::application;
    // find matches the file whose name is exactly the preset name, so "Take #2" and "Take 2" each
    // reach their own file, and after the first is deleted find returns an empty File rather than
    // the other.
    const auto hash = writeText (folder (app), "Take #2", presetText ({ { "inputTrim", 3.0f } }));
    const auto plain = writeText (folder (app), "Take 2", presetText ({ { "inputTrim", -3.0f } }));
    // Written in folder 1 with characters a file name may reject; it is still listed and found
    // under that exact name.
    const auto odd = writeText (folder (app, 1), "a:b;c<d>", presetText ({}));

    EXPECT_EQ (VoxPresets::names (app), juce::StringArray ("a:b;c<d>", "Take #2", "Take 2"));
    EXPECT_EQ (VoxPresets::find (app, "Take #2"), hash);
    EXPECT_EQ (VoxPresets::find (app, "Take 2"), plain);
    EXPECT_EQ (VoxPresets::find (app, "a:b;c<d>"), odd);

    hash.deleteFile();
    EXPECT_EQ (VoxPresets::find (app, "Take #2"), juce::File());
}

TEST (PresetFiles, ATypedNameNeverLeavesTheFirstFolder)
{
    const auto& app = Builds::application;
    const auto first = folder (app);

    // nameFromTyped trims outer spaces and drops slashes, backslashes and characters such as ':',
    // '?' and '#'; for example "../../x" loses both slashes and becomes "....x", and " # " becomes
    // empty.
    const struct
    {
        const char* typed;
        const char* saved;
    } cases[] = {
        { "  x  ", "x" },
        { "../../x", "....x" },
        { "..", ".." },
        { "/etc/passwd", "etcpasswd" },
        { "~/x", "~x" },
        { "~root", "~root" },
        { "a\\..\\..\\b", "a....b" },
        { " # ", "" },
        { "Morning: Take 1?", "Morning Take 1" },
    };

    for (const auto& c : cases)
    {
        const auto name = VoxPresets::nameFromTyped (c.typed);
        EXPECT_EQ (name, juce::String (c.saved)) << c.typed;

        // An empty result gives no file to check, so the path checks are skipped.
        if (name.isEmpty())
            continue;

        // Whatever was typed, the file sits directly in the first folder and is named exactly the
        // name plus ".vppreset", so ".." or "~root" cannot climb out or expand.
        const auto file = VoxPresets::fileFor (app, name);
        EXPECT_EQ (file.getParentDirectory(), first) << c.typed << " -> " << file.getFullPathName();
        EXPECT_EQ (file.getFileName(), name + ".vppreset") << c.typed;
    }

    // A name read from a host's state may hold anything; it finds nothing outside the folders.
    juce::File ("~/escaped.vppreset").replaceWithText (presetText ({}));
    // A real preset sits outside the folders, so a lookup that followed the path would return it;
    // both forms must find nothing, and fileFor stays in the first folder.
    EXPECT_EQ (VoxPresets::find (app, "../../../escaped"), juce::File());
    EXPECT_EQ (VoxPresets::find (app, "~/escaped"), juce::File());
    EXPECT_EQ (VoxPresets::fileFor (app, "../../../escaped").getParentDirectory(), first);
}

TEST (PresetFiles, RefusesFilesNoPresetIsLike)
{
    const auto presetFolder = folder (Builds::application);
    // For example, nested (2) gives <E0 a="x>y"><E1 a="x>y"></E1></E0>, a document two elements
    // deep.
    const auto nested = [] (int depth)
    {
        juce::String text;

        for (int i = 0; i < depth; ++i)
            text << "<E" << i << " a=\"x>y\">";

        for (int i = depth; --i >= 0;)
            text << "</E" << i << ">";

        return text;
    };

    // The padding adds 70000 comments of 16 bytes each, 1,120,000 bytes, more than a MiB, while
    // the text stays well-formed XML, so only its size can cause the refusal.
    const juce::String oneMiB = presetText ({ { "inputTrim", 1.0f } }).replace ("</PARAMETERS>", "")
                                + juce::String::repeatedString ("<!-- padding -->", 70000) + "</PARAMETERS>";
    ASSERT_GT (oneMiB.getNumBytesAsUTF8(), (size_t) VoxPresets::maximumFileSize);

    // Accepted: any root element, nesting up to 32 levels, and deep markup inside a comment.
    // Refused: 33 levels or more, any document type declaration, internal or external, oversize
    // text, non-XML text, an empty file and an unclosed element.
    const struct
    {
        const char* what;
        juce::String text;
        bool accepted;
    } cases[] = {
        { "a preset", presetText ({ { "inputTrim", 1.0f } }, "4,3,2,1,0"), true },
        { "any document element", "<?xml version=\"1.0\"?>\r\n<Whatever/>", true },
        { "32 levels", nested (32), true },
        { "33 levels", nested (33), false },
        { "10000 levels", nested (10000), false },
        { "deep levels in a comment", "<P><!--" + nested (100) + "--></P>", true },
        { "a document type", "<!DOCTYPE P [<!ENTITY a \"aaaa\">]><P a=\"&a;\"/>", false },
        { "an external entity", "<!DOCTYPE P SYSTEM \"/etc/passwd\"><P/>", false },
        { "over 1 MiB", oneMiB, false },
        { "not XML", "PARAMETERS value=1", false },
        { "an empty file", "", false },
        { "an unclosed element", "<PARAMETERS><PARAM id=\"inputTrim\"", false },
    };

    for (const auto& c : cases)
    {
        const auto file = writeText (presetFolder, "case", c.text);
        EXPECT_EQ (VoxPresets::read (file).isValid(), c.accepted) << c.what;
    }

    // A missing path and a directory with the preset extension both read as an invalid tree.
    EXPECT_FALSE (VoxPresets::read (presetFolder.getChildFile ("missing.vppreset")).isValid());
    presetFolder.getChildFile ("dir.vppreset").createDirectory();
    EXPECT_FALSE (VoxPresets::read (presetFolder.getChildFile ("dir.vppreset")).isValid());
}

TEST (PresetFiles, WritesTheDocumentInJucesDefaultTextFormat)
{
    auto processor = makeProcessor();
    // The order and four session properties are set so the written file shows which parts of the
    // state are kept and which are removed.
    processor->setOrder ({ 4, 3, 2, 1, 0 });
    processor->apvts.state.setProperty ("userPreset", "Old", nullptr);
    processor->apvts.state.setProperty ("preset", 3, nullptr);
    processor->apvts.state.setProperty ("presetName", "Podcast Bright & Close", nullptr);
    processor->apvts.state.setProperty ("loudnessBase", -20.5, nullptr);

    const auto file = folder (Builds::application).getChildFile ("Saved.vppreset");
    const auto document = VoxPresets::createDocument (processor->apvts.copyState());
    ASSERT_NE (document, nullptr);
    ASSERT_TRUE (VoxPresets::write (*document, file));

    const auto text = file.loadFileAsString();
    // The text must start with JUCE's default declaration, a blank line and then the root element.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PARAMETERS")) << text.substring (0, 80);
    EXPECT_TRUE (text.contains ("\r\n")) << "CR LF line ends";

    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMETERS");
    EXPECT_EQ (xml->getStringAttribute ("stageOrder"), "4,3,2,1,0");

    // These session properties are dropped from the saved root, while stageOrder is kept as
    // comma-separated text.
    for (const auto* removed : { "userPreset", "preset", "presetName", "loudnessBase" })
        EXPECT_FALSE (xml->hasAttribute (removed)) << removed;

    EXPECT_NE (xml->getChildByAttribute ("id", "bypass"), nullptr);
    // One child per processor parameter, bypass included.
    EXPECT_EQ (xml->getNumChildElements(), processor->getParameters().size());

    // Only the preset is left in the folder.
    EXPECT_EQ (filesIn (file.getParentDirectory()), juce::StringArray ("Saved.vppreset"));
}

// The write is cut off by a file size limit in a child process: the preset that was there stays
// whole, the new one never appears half-written, and nothing else is left in the folder.
TEST (PresetFiles, AWriteThatFailsLeavesTheOldPresetWhole)
{
    const auto presetFolder = folder (Builds::application);
    const auto old = writeText (presetFolder, "Keep", presetText ({ { "inputTrim", 1.0f } }));
    const auto oldText = old.loadFileAsString();

    juce::XmlElement large ("PARAMETERS");

    for (int i = 0; i < 400; ++i)
    {
        auto* param = large.createNewChildElement ("PARAM");
        param->setAttribute ("id", "p" + juce::String (i));
        param->setAttribute ("value", i);
    }

    // A fork keeps the file-size limit inside a child process. The child exits with 1 when write
    // succeeds and 0 when it fails; a child that did not exit normally gives -1.
    const auto writeLimited = [&large] (const juce::File& target)
    {
        const auto child = ::fork();

        if (child == 0)
        {
            // With SIGXFSZ ignored, going past the limit makes the write call fail instead of
            // killing the child.
            std::signal (SIGXFSZ, SIG_IGN);
            // A 1000-byte limit, well below the 400-element document, which runs to several
            // kilobytes.
            const rlimit limit { 1000, 1000 };
            ::setrlimit (RLIMIT_FSIZE, &limit);
            ::_exit (VoxPresets::write (large, target) ? 1 : 0);
        }

        int status = 0;
        ::waitpid (child, &status, 0);
        // A crash or signal in the child gives -1, which matches neither expected result.
        return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    };

    // Writing onto Keep must report failure and leave its old text unchanged.
    EXPECT_EQ (writeLimited (old), 0) << "the write reports its failure";
    EXPECT_EQ (old.loadFileAsString(), oldText);

    const auto fresh = presetFolder.getChildFile ("Fresh.vppreset");
    // A failed write under a new name must leave no file, and the listing below shows no temporary
    // file left behind.
    EXPECT_EQ (writeLimited (fresh), 0);
    EXPECT_FALSE (fresh.exists());

    EXPECT_EQ (filesIn (presetFolder), juce::StringArray ("Keep.vppreset"));

    // Without the limit the same write replaces the old preset in full.
    ASSERT_TRUE (VoxPresets::write (large, old));
    // Without the limit all 400 children read back, and the folder still holds only Keep.
    EXPECT_EQ (juce::parseXML (old)->getNumChildElements(), 400);
    EXPECT_EQ (filesIn (presetFolder), juce::StringArray ("Keep.vppreset"));
}

TEST (PresetFiles, AWriteOntoAFolderFails)
{
    // A non-empty directory holds the target path; write must fail, keep the directory and its
    // contents, and leave nothing else in the folder.
    const auto target = folder (Builds::application).getChildFile ("Blocked.vppreset");
    target.getChildFile ("inside").createDirectory();

    EXPECT_FALSE (VoxPresets::write (juce::XmlElement ("PARAMETERS"), target));
    EXPECT_TRUE (target.getChildFile ("inside").isDirectory());
    EXPECT_EQ (filesIn (target.getParentDirectory()), juce::StringArray ("Blocked.vppreset"));
}
