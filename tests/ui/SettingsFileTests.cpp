#include "kit/SettingsFile.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

namespace
{
using pelk::SettingsFile;

juce::File path()
{
    return juce::File ("~/.config/pelkaudio/Test.settings");
}

juce::PropertiesFile::Options juceOptions()
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.ignoreCaseOfKeyNames = false;
    return options;
}

TEST (SettingsFile, ReadsAndKeepsWhatJucesPropertiesFileWrote)
{
    {
        juce::PropertiesFile juceFile (path(), juceOptions());
        juceFile.setValue ("audioSetup", "<DEVICESETUP deviceType=\"ALSA\"/>");
        juceFile.setValue ("windowX", 120);
        juceFile.setValue ("Case", "upper");
        juceFile.setValue ("case", "lower");
        ASSERT_TRUE (juceFile.save());
    }

    SettingsFile ours (path());
    EXPECT_EQ (ours.getValue ("windowX"), juce::String ("120"));
    EXPECT_EQ (ours.getValue ("Case"), juce::String ("upper"));
    EXPECT_EQ (ours.getValue ("case"), juce::String ("lower"));
    EXPECT_TRUE (ours.setValue ("zoom.Tarvik", "1.1"));

    juce::PropertiesFile juceFile (path(), juceOptions());
    EXPECT_EQ (juceFile.getIntValue ("windowX"), 120);
    EXPECT_EQ (juceFile.getValue ("zoom.Tarvik"), "1.1");
    EXPECT_EQ (juceFile.getValue ("case"), "lower");
    const auto setup = juceFile.getXmlValue ("audioSetup");
    ASSERT_NE (setup, nullptr);
    EXPECT_EQ (setup->getStringAttribute ("deviceType"), "ALSA");
}

TEST (SettingsFile, RemovingAKeyKeepsTheOthers)
{
    SettingsFile file (path());
    file.setValue ("a", "1");
    file.setValue ("b", "2");
    EXPECT_TRUE (file.removeValue ("a"));

    SettingsFile fresh (path());
    EXPECT_EQ (fresh.getAllKeys(), juce::StringArray ({ "b" }));
}

// A save that fails is not reported: the value stays in memory for this process and goes to
// disk with the next save that works.
TEST (SettingsFile, AFailedWriteKeepsTheValueUntilAWriteWorks)
{
    const auto blocker = path().getParentDirectory();
    ASSERT_TRUE (blocker.getParentDirectory().createDirectory());
    ASSERT_TRUE (blocker.replaceWithText ("a file where the folder should be"));

    SettingsFile file (path());
    EXPECT_FALSE (file.setValue ("zoom.Tarvik", "1.3"));
    EXPECT_EQ (file.getValue ("zoom.Tarvik"), juce::String ("1.3"));

    ASSERT_TRUE (blocker.deleteFile());
    EXPECT_TRUE (file.setValue ("slimView.Tarvik", "1"));

    SettingsFile fresh (path());
    EXPECT_EQ (fresh.getValue ("zoom.Tarvik"), juce::String ("1.3"));
    EXPECT_EQ (fresh.getValue ("slimView.Tarvik"), juce::String ("1"));
}

// A damaged file reads as empty, and is copied aside before the first write replaces it.
TEST (SettingsFile, AnUnreadableFileIsKeptAside)
{
    ASSERT_TRUE (path().getParentDirectory().createDirectory());
    ASSERT_TRUE (path().replaceWithText ("<PROPERTIES><VALUE name=\"zoom.Tarvik\" val="));

    SettingsFile file (path());
    EXPECT_FALSE (file.containsKey ("zoom.Tarvik"));
    EXPECT_TRUE (file.setValue ("zoom.Tarvik", "1.2"));

    const auto aside = path().getSiblingFile ("Test.settings.unreadable");
    ASSERT_TRUE (aside.existsAsFile());
    EXPECT_EQ (aside.loadFileAsString(), "<PROPERTIES><VALUE name=\"zoom.Tarvik\" val=");
    EXPECT_EQ (SettingsFile (path()).getValue ("zoom.Tarvik"), juce::String ("1.2"));

    // Readable now: nothing more is set aside.
    EXPECT_TRUE (file.setValue ("zoom.Tarvik", "1.3"));
    EXPECT_EQ (path().getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 2);
}

TEST (SettingsFile, AnotherFileForgetsTheFirst)
{
    SettingsFile file (path());
    file.setValue ("a", "1");

    file.setFile (path().getSiblingFile ("Other.settings"));
    EXPECT_FALSE (file.containsKey ("a"));
    EXPECT_TRUE (file.setValue ("b", "2"));
    EXPECT_EQ (SettingsFile (path()).getAllKeys(), juce::StringArray ({ "a" }));
}

// Four programs write their own keys into one file at the same time: each write re-reads the
// file under the lock, so no key is lost.
TEST (SettingsFile, ProgramsWritingAtOnceLoseNoKeys)
{
    std::vector<std::unique_ptr<juce::ChildProcess>> writers;

    for (int writer = 0; writer < 4; ++writer)
    {
        auto process = std::make_unique<juce::ChildProcess>();
        ASSERT_TRUE (process->start (juce::StringArray { TARVIK_SETTINGS_WRITER, path().getFullPathName(),
                                                         "writer" + juce::String (writer) + ".", "25" },
                                     juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
        writers.push_back (std::move (process));
    }

    for (auto& writer : writers)
    {
        const auto output = writer->readAllProcessOutput();
        EXPECT_TRUE (writer->waitForProcessToFinish (60000));
        EXPECT_EQ (writer->getExitCode(), 0u) << output;
    }

    SettingsFile file (path());
    EXPECT_EQ (file.getAllKeys().size(), 100);

    for (int writer = 0; writer < 4; ++writer)
        for (int i = 0; i < 25; ++i)
            EXPECT_EQ (file.getValue ("writer" + juce::String (writer) + "." + juce::String (i)), juce::String (i));
}
} // namespace
