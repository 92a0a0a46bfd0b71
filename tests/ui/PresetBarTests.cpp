/*
 * Drives the PresetBar of a VoiceProcessor through its menu, arrow buttons, dialogs and timer,
 * checking what the menu lists, which program or user preset is loaded and what lands on disk.
 * BarFixture builds a processor for one build and a bar whose dialogs are AnsweringDialogs, so a
 * test asks for a save, rename or delete and then answers with type or yes. User presets are files
 * in folders from folder (build, n); the bar lists them only when its timer reads the disk again,
 * which tickUntilListed forces. Menu ids are program index plus one for factory items, 10000
 * upward for commands, and firstUserItem upward for user presets.
 */
#include "GuiHarness.h"
#include "ParameterHost.h"
#include "PresetSupport.h"
#include "RecordingServices.h"
#include "support/TestProcessor.h"

#include "kit/LookAndFeel.h"
#include "kit/Palettes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace presettest;

namespace
{
// A processor with a preset bar, whose questions are answered by the fixture's own
// AnsweringDialogs instead of real windows.
struct BarFixture
{
    // The bar is given a 340 by 40 area, enough to lay out all four buttons with arrows.
    explicit BarFixture (const BuildConstants& build = Builds::application)
        : processor (makeProcessor (build)), bar (std::make_unique<PresetBar> (*processor))
    {
        bar->dialogs = &dialogs;
        bar->setBounds (0, 0, 340, 40);
    }

    // Dereferences the lookup, so the id must exist in the build's parameters.
    juce::RangedAudioParameter& parameter (const char* id) { return *processor->apvts.getParameter (id); }

    // Empty when no user preset is loaded; otherwise it holds the name of the loaded preset.
    juce::String userPreset() const { return processor->apvts.state.getProperty ("userPreset").toString(); }

    // Opens the save dialog with the bar's own suggestion and then answers it with the typed text,
    // as a user would.
    void save (const juce::String& typed)
    {
        bar->askToSave (bar->suggestedName());
        dialogs.type (typed);
    }

    // Ticks until the names on disk are read again.
    void tickUntilListed()
    {
        // Eight timer calls are what the tests rely on to reach a fresh reading of the folders;
        // tests call this after writing or deleting files and before expecting the list to change.
        for (int i = 0; i < 8; ++i)
            bar->timerCallback();
    }

    // Member order matters: bar is declared last and so is destroyed first, while the dialogs it
    // points to and the processor it was built on still exist.
    std::unique_ptr<VoiceProcessor> processor;
    AnsweringDialogs dialogs;
    std::unique_ptr<PresetBar> bar;
};

// In menuLines' output, entries of a submenu are indented by two spaces; this keeps only the
// unindented top-level lines.
std::vector<std::string> topLevel (const std::vector<std::string>& lines)
{
    std::vector<std::string> result;

    for (const auto& line : lines)
        if (line.rfind ("  ", 0) != 0)
            result.push_back (line);

    return result;
}

// rfind (prefix, 0) == 0 is a starts-with test: it matches only at position 0.
int countStartingWith (const std::vector<std::string>& lines, const std::string& prefix)
{
    return (int) std::count_if (lines.begin(), lines.end(), [&prefix] (const std::string& l) { return l.rfind (prefix, 0) == 0; });
}

// Counts the change notices the processor sends its listeners that are not about a parameter, such
// as loading a user preset.
struct HostNotes : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            ++nonParameterChanges;
    }

    int nonParameterChanges = 0;
};
} // namespace

TEST (PresetBar, TheApplicationsMenuWithoutUserPresets)
{
    BarFixture f;
    juce::StringArray shown;
    // createMenu fills shown with the user preset names it listed, which menuChosen later uses to
    // map an id back to a name.
    const auto lines = menuLines (f.bar->createMenu (shown));

    EXPECT_TRUE (shown.isEmpty());
    EXPECT_THAT (topLevel (lines),
                 testing::ElementsAre ("1 Default [ticked]", "---", "> Podcast", "> Voice-Over", "> Streaming & Video",
                                       "> Repair & Character", "> Colour Only", "> De-Esser Only", "> Expander Only",
                                       "> Compressor Only", "> EQ Only", "> Limiter Only", "> Level Check", "---",
                                       "10000 Save As...", "10001 Rename... [disabled]", "10002 Delete [disabled]", "---",
                                       "10003 Show My Presets in File Manager"));

    // Every factory preset once, as program index + 1, in its category's submenu.
    EXPECT_EQ (countStartingWith (lines, "  "), 44);
    // The first factory preset is program 1, so its id is 2; the last of 44 is program 44, id 45.
    EXPECT_THAT (lines, testing::Contains ("  2 Podcast Warm Male"));
    EXPECT_THAT (lines, testing::Contains ("  45 Broadcast Level Check"));

    // The ticked program follows the factory program loaded.
    f.bar->loadIndex (12);
    // loadIndex (12) loads program 12, whose id is 13.
    EXPECT_THAT (menuLines (f.bar->createMenu (shown)), testing::Contains ("  13 Streamer [ticked]"));
}

// Factory presets plus category headers plus "Default" above thirty lines go into submenus.
TEST (PresetBar, APluginsMenuIsGroupedOrFlatByItsLength)
{
    {
        // 26 presets, 5 headers and Default make 32 lines, above thirty, so the menu is grouped
        // into 5 submenus.
        BarFixture eq (Builds::eq);
        juce::StringArray shown;
        const auto lines = menuLines (eq.bar->createMenu (shown));
        EXPECT_EQ (eq.processor->presets.size(), 26);
        EXPECT_EQ (countStartingWith (topLevel (lines), "> "), 5);
        EXPECT_EQ (countStartingWith (lines, "  "), 26);
        EXPECT_EQ (countStartingWith (lines, "# "), 0);
    }

    // 24 presets, 5 headers and Default make exactly 30 lines, not above thirty, so the menu stays
    // flat with headers ("# ") in place of submenus.
    BarFixture compressor (Builds::compressor);
    juce::StringArray shown;
    const auto lines = menuLines (compressor.bar->createMenu (shown));
    EXPECT_EQ (compressor.processor->presets.size(), 24);
    EXPECT_EQ (countStartingWith (lines, "> "), 0);
    EXPECT_EQ (countStartingWith (lines, "  "), 0);
    ASSERT_GE (lines.size(), 3u);
    EXPECT_EQ (lines[0], "1 Default [ticked]");
    EXPECT_EQ (lines[1].rfind ("# ", 0), 0u) << "a header comes first after Default, without a separator";

    std::vector<std::string> headers;

    for (const auto& line : lines)
        if (line.rfind ("# ", 0) == 0)
            headers.push_back (line);

    EXPECT_EQ (headers.size(), 5u);
    // Flat factory ids run from 2 to 25: one for each of the 24 presets.
    EXPECT_EQ (std::count_if (lines.begin(), lines.end(), [] (const std::string& l)
                              { return ! l.empty() && std::isdigit ((unsigned char) l[0]) && std::stoi (l) >= 2 && std::stoi (l) <= 25; }),
               24);
}

TEST (PresetBar, UserPresetsFollowTheirHeaderAndTheLoadedOneIsTicked)
{
    BarFixture f;
    // Presets from the first folder and from older folder 1 are listed together, sorted by name,
    // so "Alpha" comes before "Beta".
    writeText (folder (Builds::application), "Beta", presetText ({}));
    writeText (folder (Builds::application, 1), "Alpha", presetText ({}));

    juce::StringArray shown;
    auto lines = menuLines (f.bar->createMenu (shown));
    EXPECT_EQ (shown, juce::StringArray ("Alpha", "Beta"));
    EXPECT_THAT (topLevel (lines), testing::IsSupersetOf ({ "# My Presets", "20000 Alpha", "20001 Beta" }));

    // firstUserItem + 1 maps to shown[1], which is "Beta".
    f.bar->menuChosen (PresetBar::firstUserItem + 1, shown);
    EXPECT_EQ (f.userPreset(), "Beta");

    lines = menuLines (f.bar->createMenu (shown));
    EXPECT_THAT (lines, testing::Contains ("20001 Beta [ticked]"));
    EXPECT_THAT (lines, testing::Contains ("1 Default")) << "no factory program is ticked while a user preset is loaded";
    // Rename and Delete become enabled only while a user preset is loaded.
    EXPECT_THAT (lines, testing::Contains ("10001 Rename..."));
    EXPECT_THAT (lines, testing::Contains ("10002 Delete"));
}

// With the ids of user items counted on from the factory presets, the ten-thousandth preset would
// have become "Save As...".
TEST (PresetBar, MenuIdsOfUserPresetsNeverMeetTheCommands)
{
    BarFixture f;
    const auto presetFolder = folder (Builds::application);
    presetFolder.createDirectory();
    const auto text = presetText ({});

    // 10010 files are enough to push user ids past the ten-thousandth preset.
    for (int i = 0; i < 10010; ++i)
        presetFolder.getChildFile ("P" + juce::String (i) + ".vppreset").replaceWithText (text);

    juce::StringArray shown;
    const auto menu = f.bar->createMenu (shown);
    auto ids = menuIds (menu);
    ASSERT_EQ (shown.size(), 10010);
    // 45 factory programs (Default plus 44), 10010 user presets and the 4 commands.
    EXPECT_EQ ((int) ids.size(), 45 + 10010 + 4);

    std::sort (ids.begin(), ids.end());
    // After sorting, any id used twice shows up as two equal neighbours.
    EXPECT_EQ (std::adjacent_find (ids.begin(), ids.end()), ids.end()) << "an id used twice";

    // The last user item loads the last name shown, directly and without any dialog.
    f.bar->menuChosen (PresetBar::firstUserItem + 10009, shown);
    EXPECT_EQ (f.userPreset(), shown[10009]);
    EXPECT_TRUE (f.dialogs.shown.empty());
}

TEST (PresetBar, ArrowsStepAroundEveryProgram)
{
    BarFixture f;
    auto& previous = button (*f.bar, "Previous");
    auto& next = button (*f.bar, "Next");

    previous.onClick();
    // With no user presets listed, stepping back from Default (index 0) wraps to the last factory
    // preset, 44.
    EXPECT_EQ (f.bar->currentIndex(), 44) << "Default steps back to the last factory preset";
    next.onClick();
    EXPECT_EQ (f.bar->currentIndex(), 0);
    next.onClick();
    EXPECT_EQ (f.bar->currentIndex(), 1);
    EXPECT_EQ (shownName (*f.bar), "PODCAST WARM MALE");

    writeText (folder (Builds::application), "One", presetText ({}));
    writeText (folder (Builds::application), "Two", presetText ({}));
    // "One" and "Two" become indices 45 and 46 only once the timer has listed them.
    f.tickUntilListed();

    f.bar->loadIndex (46);
    EXPECT_EQ (f.userPreset(), "Two");
    // Stepping forward from the last user preset wraps to Default and clears the user preset.
    next.onClick();
    EXPECT_EQ (f.bar->currentIndex(), 0);
    EXPECT_EQ (f.userPreset(), "");
    EXPECT_EQ (shownName (*f.bar), "DEFAULT");
    previous.onClick();
    // Stepping back from Default now wraps to the last user preset, 46.
    EXPECT_EQ (f.bar->currentIndex(), 46);
    previous.onClick();
    EXPECT_EQ (f.userPreset(), "One");
    previous.onClick();
    EXPECT_EQ (f.bar->currentIndex(), 44);
    EXPECT_EQ (f.userPreset(), "");
}

TEST (PresetBar, TheMarkerShowsAChangeSinceLoading)
{
    BarFixture f;
    auto& level = f.parameter ("outputLevel");

    f.bar->loadIndex (1);
    EXPECT_EQ (shownName (*f.bar), "PODCAST WARM MALE");

    const auto loadedValue = level.getValue();
    setPlain (*f.processor, "outputLevel", 0.1f);
    // The change must exceed the 0.001 normalised tolerance, or no marker would be expected.
    ASSERT_GT (std::abs (level.getValue() - loadedValue), 0.001f);
    f.bar->timerCallback();
    EXPECT_EQ (shownName (*f.bar), "PODCAST WARM MALE *");

    // A difference of 0.0009 on the 0-to-1 scale stays within the tolerance, so the marker goes
    // away.
    level.setValueNotifyingHost (loadedValue + 0.0009f);
    f.bar->timerCallback();
    EXPECT_EQ (shownName (*f.bar), "PODCAST WARM MALE") << "within 0.001 of the preset";

    // A factory preset knows no stage order.
    f.processor->setOrder ({ 4, 3, 2, 1, 0 });
    f.bar->timerCallback();
    EXPECT_EQ (shownName (*f.bar), "PODCAST WARM MALE");

    // Table values between two steps load snapped, and the marker compares with the same.
    f.bar->loadIndex (32);
    f.bar->timerCallback();
    EXPECT_EQ (shownName (*f.bar), "EVEN IT OUT");

    // A user preset holds its order: a reorder marks it, and putting it back clears the mark.
    f.save ("Ordered");
    EXPECT_EQ (shownName (*f.bar), "ORDERED");
    f.processor->setOrder ({ 1, 0, 2, 3, 4 });
    f.bar->timerCallback();
    EXPECT_EQ (shownName (*f.bar), "ORDERED *");
    f.processor->setOrder (VoiceProcessor::defaultOrder);
    f.bar->timerCallback();
    EXPECT_EQ (shownName (*f.bar), "ORDERED");

    setPlain (*f.processor, "compressorRatio", 8.0f);
    f.bar->timerCallback();
    EXPECT_EQ (shownName (*f.bar), "ORDERED *");

    // The file changed outside: the marker compares with what it holds now.
    const auto document = VoxPresets::createDocument (f.processor->apvts.copyState());
    ASSERT_TRUE (VoxPresets::write (*document, folder (Builds::application).getChildFile ("Ordered.vppreset")));
    f.bar->timerCallback();
    EXPECT_EQ (shownName (*f.bar), "ORDERED");

    // Bypass belongs to no preset.
    f.processor->getBypassParameter()->setValueNotifyingHost (1.0f);
    f.bar->timerCallback();
    EXPECT_EQ (shownName (*f.bar), "ORDERED");
}

TEST (PresetBar, SavingTrimsTheNameAndWritesTheStateWithoutItsSessionProperties)
{
    BarFixture f;
    // Program 3 is "Podcast Bright & Close", which becomes the suggested name.
    f.bar->loadIndex (3);
    f.processor->setOrder ({ 2, 0, 1, 3, 4 });
    f.processor->apvts.state.setProperty ("loudnessBase", -19.0, nullptr);
    f.processor->getBypassParameter()->setValueNotifyingHost (1.0f);

    button (*f.bar, "Save").onClick();
    ASSERT_EQ (f.dialogs.shown.size(), 1u);
    EXPECT_EQ (f.dialogs.last().title, "Save Preset");
    EXPECT_EQ (f.dialogs.last().message, "Save everything as:");
    EXPECT_EQ (f.dialogs.last().initialText, "Podcast Bright & Close");
    EXPECT_EQ (f.dialogs.last().button, "Save");

    // Surrounding spaces are trimmed, giving "x.vppreset" and user preset "x".
    f.dialogs.type ("  x  ");
    const auto file = folder (Builds::application).getChildFile ("x.vppreset");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (f.dialogs.shown.size(), 1u) << "a new name asks nothing more";
    EXPECT_EQ (f.userPreset(), "x");
    EXPECT_EQ (shownName (*f.bar), "X");

    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    // The stage order is stored as comma-separated indices in the document's stageOrder attribute.
    EXPECT_EQ (xml->getStringAttribute ("stageOrder"), "2,0,1,3,4");
    ASSERT_NE (xml->getChildByAttribute ("id", "bypass"), nullptr);
    // Bypass is saved in the file even though the marker ignores it.
    EXPECT_EQ (xml->getChildByAttribute ("id", "bypass")->getDoubleAttribute ("value"), 1.0);

    // These state properties describe this session and are stripped from the saved document only.
    for (const auto* removed : { "userPreset", "preset", "presetName", "loudnessBase" })
        EXPECT_FALSE (xml->hasAttribute (removed)) << removed;

    // The processor keeps its own.
    EXPECT_EQ ((int) f.processor->apvts.state.getProperty ("preset"), 3);
    EXPECT_TRUE (f.processor->apvts.state.hasProperty ("loudnessBase"));

    // The loaded user preset is what the next save offers; names that end up empty save nothing.
    button (*f.bar, "Save").onClick();
    EXPECT_EQ (f.dialogs.last().initialText, "x");
    f.dialogs.type (" ?*/ ");
    EXPECT_EQ (f.dialogs.shown.size(), 2u);
    EXPECT_EQ (VoxPresets::names (Builds::application), juce::StringArray ("x"));
}

TEST (PresetBar, SavingOverAnExistingNameAsksAndReplacesTheFileWhereItIs)
{
    BarFixture f;
    // "Legacy" lives in older folder 1, not the first folder.
    const auto legacy = writeText (folder (Builds::application, 1), "Legacy", presetText ({ { "inputTrim", 5.0f } }));

    setPlain (*f.processor, "inputTrim", -7.0f);
    f.save ("Legacy");

    ASSERT_EQ (f.dialogs.last().kind, "confirm");
    EXPECT_EQ (f.dialogs.last().title, "Replace Preset");
    EXPECT_EQ (f.dialogs.last().message, "\"Legacy\" already exists. Replace it?");
    EXPECT_EQ (f.dialogs.last().button, "Replace");
    // The file is untouched while the confirmation is still waiting for an answer.
    EXPECT_EQ (juce::parseXML (legacy)->getChildByAttribute ("id", "inputTrim")->getDoubleAttribute ("value"), 5.0)
        << "nothing written before the answer";

    f.dialogs.yes();
    EXPECT_NEAR (juce::parseXML (legacy)->getChildByAttribute ("id", "inputTrim")->getDoubleAttribute ("value"), -7.0, 1e-6);
    // The replacement is written over the existing file in folder 1; no copy is made in the first
    // folder.
    EXPECT_FALSE (folder (Builds::application).getChildFile ("Legacy.vppreset").exists());
    EXPECT_EQ (f.userPreset(), "Legacy");
}

TEST (PresetBar, ASaveThatCannotBeWrittenIsReported)
{
    BarFixture f;
    const auto blocked = folder (Builds::application).getChildFile ("Blocked.vppreset");
    // A directory with the preset's file name, holding a child, prevents the file from being
    // written.
    blocked.getChildFile ("inside").createDirectory();

    f.save ("Blocked");
    ASSERT_EQ (f.dialogs.last().kind, "tell");
    EXPECT_EQ (f.dialogs.last().title, "Could Not Save");
    EXPECT_EQ (f.dialogs.last().message, "The preset could not be written to\n" + blocked.getFullPathName().toStdString());
    // A failed save loads nothing: no user preset, and Default is still shown.
    EXPECT_EQ (f.userPreset(), "");
    EXPECT_EQ (shownName (*f.bar), "DEFAULT");
}

TEST (PresetBar, RenamingMovesTheLoadedPresetsFile)
{
    BarFixture f;
    const auto first = folder (Builds::application);
    writeText (first, "Other", presetText ({}));
    f.save ("Mine");
    const auto shownBefore = f.dialogs.shown.size();

    juce::StringArray shown;
    f.bar->createMenu (shown);
    f.bar->menuChosen (PresetBar::renameItem, shown);
    EXPECT_EQ (f.dialogs.last().title, "Rename Preset");
    EXPECT_EQ (f.dialogs.last().message, "Rename \"Mine\" to:");
    EXPECT_EQ (f.dialogs.last().initialText, "Mine");
    EXPECT_EQ (f.dialogs.last().button, "Rename");

    // "Other" already exists, so the rename is refused and "Mine" stays on disk.
    f.dialogs.type ("Other");
    EXPECT_EQ (f.dialogs.last().title, "Name Already Used");
    EXPECT_EQ (f.dialogs.last().message, "There is already a preset called \"Other\".");
    EXPECT_TRUE (first.getChildFile ("Mine.vppreset").existsAsFile());

    // The same name, or one that comes out empty, does nothing.
    for (const auto* typed : { "Mine", " Mine ", "::" })
    {
        const auto count = f.dialogs.shown.size();
        f.bar->askToRename ("Mine");
        f.dialogs.type (typed);
        // Each case shows only the rename prompt itself (count + 1): unchanged after trimming, or
        // empty once "::" is dropped, it does nothing further.
        EXPECT_EQ (f.dialogs.shown.size(), count + 1) << typed;
    }

    f.bar->askToRename ("Mine");
    // Trimmed to "Yours", the file is moved and the loaded name follows it.
    f.dialogs.type (" Yours ");
    EXPECT_FALSE (first.getChildFile ("Mine.vppreset").exists());
    EXPECT_TRUE (first.getChildFile ("Yours.vppreset").existsAsFile());
    EXPECT_EQ (f.userPreset(), "Yours");
    EXPECT_EQ (shownName (*f.bar), "YOURS");
    EXPECT_GT (f.dialogs.shown.size(), shownBefore);
}

TEST (PresetBar, RenamingAPresetOfAnOlderFolderMovesItIntoTheFirst)
{
    BarFixture f;
    const auto old = writeText (folder (Builds::application, 2), "Vintage", presetText ({ { "inputTrim", 4.0f } }));
    f.tickUntilListed();
    // With no user presets in the first folder, index 45 is the first listed user preset:
    // "Vintage" from folder 2.
    f.bar->loadIndex (45);
    ASSERT_EQ (f.userPreset(), "Vintage");

    f.bar->askToRename ("Vintage");
    f.dialogs.type ("Modern");
    EXPECT_FALSE (old.exists());
    // The renamed file keeps its contents, here inputTrim = 4.
    EXPECT_EQ (juce::parseXML (folder (Builds::application).getChildFile ("Modern.vppreset"))
                   ->getChildByAttribute ("id", "inputTrim")->getDoubleAttribute ("value"),
               4.0);
    EXPECT_EQ (shownName (*f.bar), "MODERN");

    // A preset whose file went away meanwhile is not renamed.
    f.bar->askToRename ("Gone");
    f.dialogs.type ("Anything");
    EXPECT_EQ (f.dialogs.last().title, "Could Not Rename");
    EXPECT_EQ (f.dialogs.last().message, "\"Gone\" could not be renamed.");
    EXPECT_FALSE (folder (Builds::application).getChildFile ("Anything.vppreset").exists());
}

TEST (PresetBar, DeletingMovesTheFileToTheTrashAndFallsBackToTheFactoryProgram)
{
    BarFixture f;
    // Program 1 stays recorded in the state and is what the bar falls back to after the deletion.
    f.bar->loadIndex (1);
    setPlain (*f.processor, "inputTrim", 6.0f);
    f.save ("Mine");
    const auto file = folder (Builds::application).getChildFile ("Mine.vppreset");
    ASSERT_TRUE (file.existsAsFile());

    juce::StringArray shown;
    f.bar->createMenu (shown);
    f.bar->menuChosen (PresetBar::deleteItem, shown);
    EXPECT_EQ (f.dialogs.last().title, "Delete Preset");
    EXPECT_EQ (f.dialogs.last().message, "Delete \"Mine\"? This cannot be undone.");
    EXPECT_EQ (f.dialogs.last().button, "Delete");
    EXPECT_TRUE (file.existsAsFile()) << "nothing happens before the answer";

    f.dialogs.yes();
    EXPECT_FALSE (file.exists());
    // With no RecordingServices in place, the native services move the file to the user's Trash.
    EXPECT_TRUE (juce::File ("~/.local/share/Trash/files/Mine.vppreset").existsAsFile());
    EXPECT_EQ (f.userPreset(), "");
    EXPECT_NEAR (f.parameter ("inputTrim").convertFrom0to1 (f.parameter ("inputTrim").getValue()), 6.0f, 1e-4f)
        << "the parameters keep their values";
    // The inputTrim set to 6 differs from program 1, so the name comes back with the marker.
    EXPECT_EQ (shownName (*f.bar), "PODCAST WARM MALE *");
    EXPECT_TRUE (VoxPresets::names (Builds::application).isEmpty());
}

TEST (PresetBar, ADeleteThatFailsIsReported)
{
    BarFixture f;
    // While this object exists it is the services in use, and it refuses to trash anything.
    uitest::RecordingServices services;
    services.trashWorks = false;
    const auto file = writeText (folder (Builds::application), "Stuck", presetText ({}));
    f.tickUntilListed();
    f.bar->loadIndex (45);

    f.bar->askToDelete ("Stuck");
    f.dialogs.yes();
    EXPECT_EQ (f.dialogs.last().title, "Could Not Delete");
    EXPECT_EQ (f.dialogs.last().message, "\"Stuck\" could not be deleted.");
    EXPECT_EQ (services.trashed, std::vector<juce::File> { file });
    // A failed delete keeps the preset loaded.
    EXPECT_EQ (f.userPreset(), "Stuck");
}

// A file copied in under a name whose legal form differs is the one that loads, is renamed and is
// deleted; once it is gone nothing acts on the preset whose name reads alike.
TEST (PresetBar, AListedPresetIsAlwaysTheFileThatLoads)
{
    BarFixture f;
    const auto first = folder (Builds::application);
    // The names are listed sorted, and "Take #2" sorts before "Take 2" because '#' comes before
    // '2', so it is index 45.
    writeText (first, "Take #2", presetText ({ { "inputTrim", 3.0f } }));
    const auto plain = writeText (first, "Take 2", presetText ({ { "inputTrim", -3.0f } }));
    f.tickUntilListed();

    f.bar->loadIndex (45);
    ASSERT_EQ (f.userPreset(), "Take #2");
    EXPECT_NEAR (f.parameter ("inputTrim").convertFrom0to1 (f.parameter ("inputTrim").getValue()), 3.0f, 1e-4f);
    EXPECT_EQ (shownName (*f.bar), "TAKE #2");

    setPlain (*f.processor, "inputTrim", 2.0f);
    f.bar->timerCallback();
    EXPECT_EQ (shownName (*f.bar), "TAKE #2 *") << "the marker compares with the file of that name";

    f.bar->askToRename ("Take #2");
    // The typed "Take #3" is stored under its legal form "Take 3", for both the file and the
    // loaded name.
    f.dialogs.type ("Take #3");
    EXPECT_FALSE (first.getChildFile ("Take #2.vppreset").exists());
    EXPECT_TRUE (first.getChildFile ("Take 3.vppreset").existsAsFile());
    EXPECT_EQ (f.userPreset(), "Take 3");

    writeText (first, "Take #9", presetText ({}));
    f.tickUntilListed();
    // "Take #9" is listed but its file is gone; deleting it fails and must not fall back on
    // another file such as "Take 2".
    first.getChildFile ("Take #9.vppreset").deleteFile();
    f.bar->askToDelete ("Take #9");
    f.dialogs.yes();
    EXPECT_EQ (f.dialogs.last().title, "Could Not Delete");
    EXPECT_TRUE (plain.existsAsFile());

    f.bar->askToDelete ("Take 3");
    f.dialogs.yes();
    EXPECT_FALSE (first.getChildFile ("Take 3.vppreset").exists());
    EXPECT_TRUE (plain.existsAsFile());
}

TEST (PresetBar, LoadingAUserPresetSetsWhatDiffersInGesturesAndTellsTheHost)
{
    BarFixture f;
    setPlain (*f.processor, "compressorThreshold", -30.0f);
    setPlain (*f.processor, "eqMidGain", 4.0f);
    f.processor->setOrder ({ 4, 3, 2, 1, 0 });
    f.save ("Stored");
    // Default restores the default stage order; the ASSERT makes sure the later load has an order
    // to change.
    f.bar->loadIndex (0);
    ASSERT_EQ (f.processor->getOrder(), VoiceProcessor::defaultOrder);

    setPlain (*f.processor, "compressorThreshold", -10.0f);
    f.processor->getBypassParameter()->setValueNotifyingHost (1.0f);

    HostNotes host;
    f.processor->addListener (&host);
    // Records gesture begin, value and end calls on each parameter while the preset loads.
    uitest::GestureRecorder threshold (f.parameter ("compressorThreshold"));
    uitest::GestureRecorder eqGain (f.parameter ("eqMidGain"));
    uitest::GestureRecorder inputTrim (f.parameter ("inputTrim"));

    f.bar->loadIndex (45);
    f.processor->removeListener (&host);

    // The threshold was moved from −30 to −10, so loading sets it back inside one gesture.
    EXPECT_EQ (threshold.events, (uitest::Events { "begin", "value -30", "end" }));
    EXPECT_EQ (eqGain.events, (uitest::Events { "begin", "value 4", "end" }));
    // inputTrim already matches the file, so it gets no gesture at all.
    EXPECT_TRUE (inputTrim.events.empty());
    EXPECT_EQ (f.processor->getOrder(), (std::array<int, 5> { 4, 3, 2, 1, 0 }));
    // Bypass belongs to no preset, so loading leaves it on.
    EXPECT_EQ (f.processor->getBypassParameter()->getValue(), 1.0f);
    EXPECT_EQ (f.userPreset(), "Stored");
    EXPECT_EQ (host.nonParameterChanges, 1);
    EXPECT_EQ (shownName (*f.bar), "STORED");

    // Again, with nothing to change: no gesture, but the host still hears of it.
    f.processor->addListener (&host);
    f.bar->loadIndex (45);
    f.processor->removeListener (&host);
    EXPECT_EQ (threshold.events.size(), 3u);
    // Nothing differs on the second load, so the gesture count stays at three, yet the host is
    // notified a second time.
    EXPECT_EQ (host.nonParameterChanges, 2);
}

TEST (PresetBar, AMissingCompressorMakeupLoadsItsDefault)
{
    BarFixture f;
    // The file names only compressorThreshold, so every other parameter is taken from what the
    // load fills in.
    writeText (folder (Builds::application), "No Makeup", presetText ({ { "compressorThreshold", -25.0f } }));
    setPlain (*f.processor, "compressorMakeup", 15.0f);
    f.tickUntilListed();

    f.bar->loadIndex (45);
    auto& makeup = f.parameter ("compressorMakeup");
    // The makeup goes back to its default of 6, not the 15 set before loading.
    EXPECT_NEAR (makeup.convertFrom0to1 (makeup.getValue()), 6.0f, 1e-4f);
}

TEST (PresetBar, APresetRemovedFromOutsideDropsOutOfTheList)
{
    BarFixture f;
    writeText (folder (Builds::application), "Stays", presetText ({}));
    const auto goes = writeText (folder (Builds::application), "Goes", presetText ({ { "inputTrim", 9.0f } }));
    f.tickUntilListed();
    ASSERT_EQ (f.bar->currentIndex(), 0);

    goes.deleteFile();
    // "Goes" sorts before "Stays", so index 45 was "Goes"; its file is gone, so nothing loads and
    // inputTrim stays at 0.
    f.bar->loadIndex (45);
    EXPECT_EQ (f.userPreset(), "");
    EXPECT_NEAR (f.parameter ("inputTrim").convertFrom0to1 (f.parameter ("inputTrim").getValue()), 0.0f, 1e-4f);
    EXPECT_TRUE (f.dialogs.shown.empty()) << "a preset that cannot be read is passed over silently";

    juce::StringArray shown;
    f.bar->createMenu (shown);
    EXPECT_EQ (shown, juce::StringArray ("Stays"));

    // The timer finds it gone too, every two seconds.
    writeText (folder (Builds::application), "Later", presetText ({}));
    f.tickUntilListed();
    f.bar->loadIndex (45);
    EXPECT_EQ (f.userPreset(), "Later");
    folder (Builds::application).getChildFile ("Later.vppreset").deleteFile();
    f.tickUntilListed();
    // Once the timer sees the loaded file gone, the bar falls back to Default (index 0).
    EXPECT_EQ (f.bar->currentIndex(), 0);
    EXPECT_EQ (shownName (*f.bar), "DEFAULT") << "the factory program recorded in the state";
}

TEST (PresetBar, TheMenuActsOnWhatItShowed)
{
    BarFixture f;
    writeText (folder (Builds::application), "A", presetText ({}));
    writeText (folder (Builds::application), "C", presetText ({}));

    juce::StringArray shown;
    f.bar->createMenu (shown);

    // While the menu is open a preset appears before the one picked, and the timer lists it.
    writeText (folder (Builds::application), "B", presetText ({}));
    f.tickUntilListed();

    // shown still holds "A" and "C" from when the menu was built, so +1 means "C", not the newly
    // listed "B".
    f.bar->menuChosen (PresetBar::firstUserItem + 1, shown);
    EXPECT_EQ (f.userPreset(), "C");
}

TEST (PresetBar, CommandsOfTheMenu)
{
    BarFixture f;
    uitest::RecordingServices services;
    const auto state = f.processor->apvts.copyState().toXmlString();

    juce::StringArray shown;
    f.bar->createMenu (shown);
    // Id 0 is what a dismissed menu returns.
    f.bar->menuChosen (0, shown);
    EXPECT_TRUE (f.dialogs.shown.empty());
    EXPECT_EQ (f.processor->apvts.copyState().toXmlString(), state) << "a dismissed menu does nothing";

    // Without a user preset loaded these are not offered, and a stale result does nothing.
    f.bar->menuChosen (PresetBar::renameItem, shown);
    f.bar->menuChosen (PresetBar::deleteItem, shown);
    EXPECT_TRUE (f.dialogs.shown.empty());

    f.bar->menuChosen (PresetBar::showFolderItem, shown);
    // Showing the folder creates it first if needed, then hands it to the services to reveal.
    EXPECT_TRUE (folder (Builds::application).isDirectory());
    EXPECT_EQ (services.revealed, std::vector<juce::File> { folder (Builds::application) });

    f.bar->menuChosen (PresetBar::saveAsItem, shown);
    EXPECT_EQ (f.dialogs.last().title, "Save Preset");
    // With Default loaded, the save dialog suggests "Default".
    EXPECT_EQ (f.dialogs.last().initialText, "Default");

    // Id 42 is program 41.
    f.bar->menuChosen (42, shown);
    EXPECT_EQ (shownName (*f.bar), "FIRM PEAKS");
}

TEST (PresetBar, APluginHasItsOwnFolder)
{
    BarFixture f (Builds::eq);
    f.save ("Air");
    // The folder is named after the plug-in, so nothing appears in the application's preset
    // folder.
    EXPECT_TRUE (juce::File ("~/.config/Quorvel/Tarvik EQ/Presets/Air.vppreset").existsAsFile());
    EXPECT_TRUE (VoxPresets::names (Builds::application).isEmpty());
    EXPECT_EQ (shownName (*f.bar), "AIR");

    // A plug-in's preset file holds only what the plug-in exposes.
    const auto xml = juce::parseXML (juce::File ("~/.config/Quorvel/Tarvik EQ/Presets/Air.vppreset"));
    // One child element for each parameter the plug-in has; parameters of other stages, such as
    // compressorMakeup, are left out.
    EXPECT_EQ (xml->getNumChildElements(), f.processor->getParameters().size());
    EXPECT_EQ (xml->getChildByAttribute ("id", "compressorMakeup"), nullptr);
}

TEST (PresetBar, DialogAnswersAfterTheBarIsGoneAreIgnored)
{
    BarFixture f;
    f.bar->askToSave ("Late");
    // The bar is destroyed while its dialog is still open; the answer that arrives afterwards must
    // write nothing.
    f.bar.reset();
    f.dialogs.type ("Late");
    EXPECT_FALSE (folder (Builds::application).getChildFile ("Late.vppreset").exists());
    EXPECT_EQ (f.processor->apvts.state.getProperty ("userPreset").toString(), "");
}

TEST (PresetBar, LaysOutItsButtons)
{
    // Save is 32 wide at the right edge and each arrow 26 wide, with a 4-pixel gap before the
    // name. All buttons are 26 high and centred: y = (40 − 26) / 2 = 7. When too narrow, parts
    // shrink to zero from the left; for example, at width 37 without arrows the name gets 37 − 32
    // − 4 = 1.
    const struct
    {
        int width, height;
        bool arrows;
        juce::Rectangle<int> save, next, previous, name;
    } cases[] = {
        { 340, 40, true, { 308, 7, 32, 26 }, { 282, 7, 26, 26 }, { 256, 7, 26, 26 }, { 0, 7, 252, 26 } },
        { 340, 40, false, { 308, 7, 32, 26 }, {}, {}, { 0, 7, 304, 26 } },
        { 300, 30, true, { 268, 2, 32, 26 }, { 242, 2, 26, 26 }, { 216, 2, 26, 26 }, { 0, 2, 212, 26 } },
        { 100, 20, true, { 68, -3, 32, 26 }, { 42, -3, 26, 26 }, { 16, -3, 26, 26 }, { 0, -3, 12, 26 } },
        { 40, 26, true, { 8, 0, 32, 26 }, { 0, 0, 8, 26 }, { 0, 0, 0, 26 }, { 0, 0, 0, 26 } },
        { 20, 26, false, { 0, 0, 20, 26 }, {}, {}, { 0, 0, 0, 26 } },
        { 36, 26, false, { 4, 0, 32, 26 }, {}, {}, { 0, 0, 0, 26 } },
        { 37, 26, false, { 5, 0, 32, 26 }, {}, {}, { 0, 0, 1, 26 } },
    };

    BarFixture f;

    for (const auto& c : cases)
    {
        f.bar->showArrows = c.arrows;
        f.bar->setBounds (0, 0, c.width, c.height);
        // resized is called directly because setBounds does not resize when the size is unchanged.
        f.bar->resized();

        const auto where = std::to_string (c.width) + "x" + std::to_string (c.height) + (c.arrows ? " with arrows" : "");
        EXPECT_EQ (button (*f.bar, "Save").getBounds(), c.save) << where;
        EXPECT_EQ (button (*f.bar, "Presets").getBounds(), c.name) << where;
        EXPECT_EQ (button (*f.bar, "Next").isVisible(), c.arrows) << where;
        EXPECT_EQ (button (*f.bar, "Previous").isVisible(), c.arrows) << where;

        if (c.arrows)
        {
            EXPECT_EQ (button (*f.bar, "Next").getBounds(), c.next) << where;
            EXPECT_EQ (button (*f.bar, "Previous").getBounds(), c.previous) << where;
        }
    }
}

TEST (PresetBar, ButtonsCarryTheirTipsAndHelp)
{
    BarFixture f;
    const struct
    {
        const char* name;
        const char* tip;
        const char* helpName;
    } cases[] = {
        { "Previous", "Previous preset", "Previous Preset" },
        { "Next", "Next preset", "Next Preset" },
        { "Presets", "Presets", "Presets" },
        { "Save", "Save preset", "Save Preset" },
    };

    for (const auto& c : cases)
    {
        auto& b = button (*f.bar, c.name);
        EXPECT_EQ (b.getTooltip(), c.tip);
        EXPECT_EQ (b.getProperties()["pelkHelpName"].toString(), c.helpName);
    }

    EXPECT_EQ (button (*f.bar, "Presets").getProperties()["pelkHelpDescription"].toString(),
               "The ready-made strips, and any you have saved yourself. A * after the name means you have changed "
               "something since loading it.");

    // Four children in the order Previous, Next, Presets, Save.
    const auto children = f.bar->getChildren();
    ASSERT_EQ (children.size(), 4);
    EXPECT_EQ (children[0]->getName(), "Previous");
    EXPECT_EQ (children[3]->getName(), "Save");
}
