#include "GuiHarness.h"

#include "kit/InfoSettings.h"

#include <chrono>
#include <filesystem>

namespace
{
using pelk::SettingsFile;
using pelk::detail::InfoSettings;

juce::File settingsFile()
{
    return InfoSettings::fileLocation();
}

// Another program of the family writing the flag its own way.
void writeFromOutside (const juce::String& key, const juce::String& value)
{
    SettingsFile outside (settingsFile());
    ASSERT_TRUE (outside.setValue (key, value));
}

std::optional<juce::String> flagOnDisk()
{
    return SettingsFile (settingsFile()).getValue ("infoStrip");
}

struct Broadcasts : juce::ChangeListener
{
    explicit Broadcasts (InfoSettings& s) : settings (s) { settings.addChangeListener (this); }
    ~Broadcasts() override { settings.removeChangeListener (this); }

    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    InfoSettings& settings;
    int count = 0;
};

TEST (InfoSettings, LivesInSettingsSettingsBesideTheWindowSettings)
{
    EXPECT_EQ (settingsFile(), juce::File ("~/.config/pelkaudio/Settings.settings"));
}

TEST (InfoSettings, IsOnWithoutAFileAndReadingWritesNothing)
{
    InfoSettings settings;
    EXPECT_TRUE (settings.isStripOn());
    EXPECT_FALSE (settingsFile().exists());
}

struct StoredFlag
{
    const char* fileText;
    bool on;
};

class InfoSettingsReads : public ::testing::TestWithParam<StoredFlag>
{
};

// JUCE stores the flag as "1" or "0" and reads a number's integer part; anything that is no flag
// at all (a missing key, text, a damaged file) reads as the default, on, and stays as it was.
TEST_P (InfoSettingsReads, TheStoredFlag)
{
    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (settingsFile().replaceWithText (GetParam().fileText));

    InfoSettings settings;
    EXPECT_EQ (settings.isStripOn(), GetParam().on);
    EXPECT_EQ (settingsFile().loadFileAsString(), GetParam().fileText);
}

INSTANTIATE_TEST_SUITE_P (
    InfoSettings, InfoSettingsReads,
    ::testing::Values (StoredFlag { R"(<PROPERTIES><VALUE name="infoStrip" val="0"/></PROPERTIES>)", false },
                       StoredFlag { R"(<PROPERTIES><VALUE name="infoStrip" val="1"/></PROPERTIES>)", true },
                       StoredFlag { R"(<PROPERTIES><VALUE name="infoStrip" val="0.5"/></PROPERTIES>)", false },
                       StoredFlag { R"(<PROPERTIES><VALUE name="infoStrip" val="2"/></PROPERTIES>)", true },
                       StoredFlag { R"(<PROPERTIES><VALUE name="infoStrip" val=" 0 "/></PROPERTIES>)", false },
                       StoredFlag { R"(<PROPERTIES><VALUE name="infoStrip" val="off"/></PROPERTIES>)", true },
                       StoredFlag { R"(<PROPERTIES><VALUE name="other" val="0"/></PROPERTIES>)", true },
                       StoredFlag { R"(<PROPERTIES><VALUE name="infoStrip" val=)", true },
                       StoredFlag { R"(<!DOCTYPE PROPERTIES [<!ENTITY a "x&a;">]><PROPERTIES><VALUE name="infoStrip" val="&a;"/></PROPERTIES>)", true },
                       StoredFlag { "", true }));

// Nested far deeper than any value, it reads as the default instead of exhausting the stack.
TEST (InfoSettings, ADeeplyNestedFileReadsAsOn)
{
    juce::String text ("<PROPERTIES><VALUE name=\"infoStrip\">");
    text << juce::String::repeatedString ("<a>", 100000) << juce::String::repeatedString ("</a>", 100000) << "</VALUE></PROPERTIES>";
    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (settingsFile().replaceWithText (text));

    InfoSettings settings;
    EXPECT_TRUE (settings.isStripOn());
}

// A folder in the file's place: the strip reads as on, a click still switches it for this process,
// and the folder is left as it was.
TEST (InfoSettings, AFolderInTheFilesPlaceIsLeftAlone)
{
    ASSERT_TRUE (settingsFile().createDirectory());
    ASSERT_TRUE (settingsFile().getChildFile ("inside").replaceWithText ("kept"));

    InfoSettings settings;
    EXPECT_TRUE (settings.isStripOn());

    settings.toggle();
    settings.poll();
    EXPECT_FALSE (settings.isStripOn());
    EXPECT_EQ (settingsFile().getChildFile ("inside").loadFileAsString(), "kept");
}

// A click saves at once (no save delay), after re-reading the file: what another program wrote
// since this one read it stays.
TEST (InfoSettings, ToggleWritesAtOnceAndKeepsEveryOtherKey)
{
    InfoSettings settings;
    writeFromOutside ("someoneElse", "kept");

    settings.toggle();
    EXPECT_FALSE (settings.isStripOn());
    EXPECT_EQ (flagOnDisk(), juce::String ("0"));

    settings.toggle();
    EXPECT_TRUE (settings.isStripOn());
    EXPECT_EQ (flagOnDisk(), juce::String ("1"));
    EXPECT_EQ (SettingsFile (settingsFile()).getValue ("someoneElse"), juce::String ("kept"));
}

TEST (InfoSettings, ToggleTellsEveryListenerOnce)
{
    InfoSettings settings;
    Broadcasts broadcasts (settings);

    settings.toggle();
    deliverMessages();
    EXPECT_EQ (broadcasts.count, 1);
}

// Its own write is not taken for a change from outside.
TEST (InfoSettings, PollDoesNotTakeItsOwnWriteForAnOutsideChange)
{
    InfoSettings settings;
    Broadcasts broadcasts (settings);
    settings.toggle();
    deliverMessages();

    settings.poll();
    deliverMessages();
    EXPECT_EQ (broadcasts.count, 1);
    EXPECT_FALSE (settings.isStripOn());
}

TEST (InfoSettings, AnOutsideChangeIsSeenWithinAboutASecond)
{
    InfoSettings settings;
    Broadcasts broadcasts (settings);

    writeFromOutside ("infoStrip", "0");
    const TimerTicks seconds (1000);
    waitUntil ([&] { return broadcasts.count > 0 || seconds.count >= 2; });

    EXPECT_EQ (broadcasts.count, 1);
    EXPECT_FALSE (settings.isStripOn());
    EXPECT_LT (seconds.count, 2) << "the file is looked at once a second";
}

TEST (InfoSettings, ATouchWithoutAChangeReloadsButBroadcastsNothing)
{
    writeFromOutside ("infoStrip", "0");
    InfoSettings settings;
    Broadcasts broadcasts (settings);

    // Rewritten with the same flag and another key, then touched.
    writeFromOutside ("someoneElse", "x");
    ASSERT_TRUE (settingsFile().setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (5)));
    settings.poll();
    deliverMessages();
    EXPECT_EQ (broadcasts.count, 0);
    EXPECT_FALSE (settings.isStripOn());

    // The same poll sees a real change.
    writeFromOutside ("infoStrip", "1");
    settings.poll();
    deliverMessages();
    EXPECT_EQ (broadcasts.count, 1);
    EXPECT_TRUE (settings.isStripOn());
}

// Another program switching the strip back on within the same second as this one's click: the
// modification times differ only below the second.
TEST (InfoSettings, AnOutsideChangeWithinTheSameSecondIsSeen)
{
    namespace fs = std::filesystem;

    InfoSettings settings;
    settings.toggle();
    const fs::path path (settingsFile().getFullPathName().toStdString());
    const auto ownWrite = fs::last_write_time (path);

    writeFromOutside ("infoStrip", "1");

    // Put the outside write 5 ms away from this program's, in the same second.
    const auto sinceSecond = std::chrono::duration_cast<std::chrono::milliseconds> (ownWrite.time_since_epoch()).count() % 1000;
    const auto step = std::chrono::milliseconds ((sinceSecond + 1000) % 1000 < 990 ? 5 : -5);
    fs::last_write_time (path, ownWrite + step);

    settings.poll();
    EXPECT_TRUE (settings.isStripOn());
}

// A write that fails changes the flag in this process all the same, and is tried once more when
// the settings close.
TEST (InfoSettings, AFailedWriteIsTriedAgainOnClosing)
{
    const auto folder = settingsFile().getParentDirectory();
    ASSERT_TRUE (folder.getParentDirectory().createDirectory());
    ASSERT_TRUE (folder.replaceWithText ("a file where the folder should be"));

    {
        InfoSettings settings;
        settings.toggle();
        EXPECT_FALSE (settings.isStripOn());
        EXPECT_FALSE (settingsFile().exists());

        ASSERT_TRUE (folder.deleteFile());
    }

    EXPECT_EQ (flagOnDisk(), juce::String ("0"));
}

TEST (InfoSettings, ADeletedFileReadsAsOn)
{
    writeFromOutside ("infoStrip", "0");
    InfoSettings settings;
    ASSERT_FALSE (settings.isStripOn());

    ASSERT_TRUE (settingsFile().deleteFile());
    settings.poll();
    EXPECT_TRUE (settings.isStripOn());
}
} // namespace
