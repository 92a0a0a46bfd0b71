#include "kit/SettingsFile.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <sys/stat.h>

#include <functional>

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

// The file as JUCE's own PropertiesFile reads it: the reference for what the hand-edited and
// unusual forms below mean.
juce::StringPairArray readByJuce (const juce::File& file)
{
    return juce::PropertiesFile (file, juceOptions()).getAllProperties();
}

// Files a person or another program may leave, read as JUCE reads them, key for key and in the
// same order; the common flat form is read by a reader of our own, the rest by JUCE's parser.
TEST (SettingsFile, ReadsEveryFormAsJuceDoes)
{
    for (const auto* text : {
             "<PROPERTIES><VALUE name='single' val='quoted'/></PROPERTIES>",
             "<?xml version=\"1.0\"?>\r\n<PROPERTIES >\n\t<VALUE  val = \"2\"  name = \"spaced\" />\n</PROPERTIES >\n",
             "\xef\xbb\xbf<PROPERTIES><VALUE name=\"bom\" val=\"1\"/></PROPERTIES>",
             "<PROPERTIES><VALUE name=\"a&amp;b\" val=\"&lt;&gt;&quot;&apos;&#65;&#x42;&#X43;&#233;&#x1F600;\"/></PROPERTIES>",
             "<PROPERTIES><VALUE name=\"odd\" val=\"&AMP;&#0065;&#x00000041;&Lt;\"/></PROPERTIES>",
             "<PROPERTIES><VALUE name=\"k\" val=\"1\"/><VALUE name=\"other\" val=\"x\"/><VALUE name=\"k\" val=\"2\"/></PROPERTIES>",
             "<PROPERTIES><VALUE val=\"lost\"/><VALUE name=\"\" val=\"lost\"/><VALUE name=\"k\" extra=\"e\" val=\"v\" val=\"second\"/><VALUE name=\"novalue\"/></PROPERTIES>",
             "<!-- c --><PROPERTIES><!-- inside --><OTHER name=\"o\" val=\"1\"/><VALUE name=\"k\" val=\"v\"/></PROPERTIES>",
             "<properties><value name=\"lower\" val=\"case\"/></properties>",
             "<PROPERTIES><VALUE name=\"setup\"><DEVICESETUP deviceType=\"ALSA\"><X a=\"1\"/></DEVICESETUP></VALUE></PROPERTIES>",
             "<PROPERTIES><VALUE name=\"k\" val=\"v\"/></PROPERTIES> trailing junk",
             "<PROPERTIES/>",
             "<PROPERTIES><VALUE name=\"raw\" val=\"line1\nline2\r\n\t<x> y\"/></PROPERTIES>",
             "<PROPERTIES><VALUE name=\"gr\xc3\xb6\xc3\x9f\x65\" val=\"\xe2\x9c\x93\"/></PROPERTIES>",
             "<PROPERTIES><VALUE name=\"open\" val=\"unterminated/></PROPERTIES>",
             "<PROPERTIES><VALUE name=\"k\" val=\"v\"/>",
             "<OTHER><VALUE name=\"k\" val=\"v\"/></OTHER>" })
    {
        SCOPED_TRACE (juce::String (text).quoted());
        ASSERT_TRUE (path().getParentDirectory().createDirectory());
        ASSERT_TRUE (path().replaceWithData (text, std::strlen (text)));

        const auto reference = readByJuce (path());
        SettingsFile ours (path());
        EXPECT_EQ (ours.getAllKeys(), reference.getAllKeys());

        for (const auto& key : reference.getAllKeys())
            EXPECT_EQ (ours.getValue (key), reference[key]) << key;
    }
}

// Every write gives the bytes JUCE's PropertiesFile writes for the same keys: escaped characters,
// CR LF line ends, attributes wrapped after 60 characters, a value that is XML kept as an element.
TEST (SettingsFile, WritesTheBytesJuceWrites)
{
    const std::vector<std::pair<juce::String, juce::String>> entries {
        { "zoom.Tarvik", "1.25" },
        { "a&b<c>\"d'", "x\ny\rz\tw`^" },
        { juce::String::fromUTF8 ("gr\xc3\xb6\xc3\x9f\x65 \xe2\x9c\x93 \xf0\x9f\x98\x80"), juce::String::fromUTF8 ("\xc3\xbc") },
        { "a key long enough that its attribute passes the sixty characters", "v" },
        { "audioSetup", "<DEVICESETUP deviceType=\"ALSA\"><CHILD a=\"1\">text &amp; more</CHILD></DEVICESETUP>" },
        { "empty", "" },
        { "not xml", "1 < 2" },
    };

    const auto juceFile = path().getSiblingFile ("Juce.settings");
    juce::PropertiesFile reference (juceFile, juceOptions());
    SettingsFile ours (path());

    for (const auto& [key, value] : entries)
    {
        reference.setValue (key, value);
        ASSERT_TRUE (reference.save());
        ASSERT_TRUE (ours.setValue (key, value));

        juce::MemoryBlock expected, actual;
        ASSERT_TRUE (juceFile.loadFileAsData (expected));
        ASSERT_TRUE (path().loadFileAsData (actual));
        EXPECT_EQ (actual.toString(), expected.toString()) << "after " << key;
    }

    for (const auto& [key, value] : entries)
    {
        reference.removeValue (key);
        ours.removeValue (key);
    }

    ASSERT_TRUE (reference.save());
    EXPECT_EQ (path().loadFileAsString(), juceFile.loadFileAsString());
    EXPECT_TRUE (path().loadFileAsString().contains ("<PROPERTIES/>"));
}

juce::String deeplyNested (int levels)
{
    juce::MemoryOutputStream text;
    text << "<PROPERTIES><VALUE name=\"zoom.Tarvik\">";

    for (int i = 0; i < levels; ++i)
        text << "<a>";

    for (int i = 0; i < levels; ++i)
        text << "</a>";

    text << "</VALUE></PROPERTIES>";
    return text.toString();
}

juce::String nestedEntities()
{
    juce::MemoryOutputStream text;
    text << "<!DOCTYPE PROPERTIES [<!ENTITY lol0 \"lol\">";

    for (int i = 1; i < 10; ++i)
    {
        text << "<!ENTITY lol" << i << " \"";

        for (int j = 0; j < 10; ++j)
            text << "&lol" << (i - 1) << ";";

        text << "\">";
    }

    text << "]><PROPERTIES><VALUE name=\"zoom.Tarvik\" val=\"&lol9;\"/></PROPERTIES>";
    return text.toString();
}

// A file of the plain form, past the size that is read.
juce::String tooLarge()
{
    juce::MemoryOutputStream text;
    text << "<PROPERTIES>\n";

    for (int i = 0; text.getDataSize() <= (size_t) pelk::properties::sizeLimitBytes; ++i)
        text << "  <VALUE name=\"zoom.Another Program " << i << "\" val=\"1.25\"/>\n";

    text << "</PROPERTIES>\n";
    return text.toString();
}

juce::MemoryBlock binaryJunk()
{
    juce::MemoryBlock junk (4096);
    juce::Random random (35);
    random.fillBitsRandomly (junk.getData(), junk.getSize());
    std::memcpy (junk.getData(), "<PROPERTIES><VALUE name=\"zoom.Tarvik\" val=\"1.5\"/>", 48);
    return junk;
}

struct BadFile
{
    const char* what;
    std::function<juce::MemoryBlock()> content;
    bool unreadable;    // read as empty, and moved aside by the next write
};

void PrintTo (const BadFile& c, std::ostream* os)
{
    *os << c.what;
}

class SettingsFileBadContent : public ::testing::TestWithParam<BadFile> {};

juce::MemoryBlock textOf (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

// Whatever a damaged or hostile file holds, reading it neither crashes nor runs away: it reads as
// having no keys (the callers fall back to their defaults), the next write gives a sound file
// with the new key, and what could not be read is kept beside it, byte for byte.
TEST_P (SettingsFileBadContent, ReadsAsEmptyAndTheNextWriteIsSound)
{
    const auto& c = GetParam();
    const auto content = c.content();
    ASSERT_TRUE (path().getParentDirectory().createDirectory());
    ASSERT_TRUE (path().replaceWithData (content.getData(), content.getSize()));

    SettingsFile file (path());
    EXPECT_FALSE (file.getValue ("zoom.Tarvik"));
    EXPECT_TRUE (file.getAllKeys().isEmpty());

    ASSERT_TRUE (file.setValue ("zoom.Tarvik EQ", "1.5"));
    EXPECT_EQ (readByJuce (path()).getAllKeys(), juce::StringArray ({ "zoom.Tarvik EQ" }));

    const auto aside = path().getSiblingFile ("Test.settings.unreadable");
    EXPECT_EQ (aside.existsAsFile(), c.unreadable);

    if (c.unreadable)
    {
        juce::MemoryBlock kept;
        ASSERT_TRUE (aside.loadFileAsData (kept));
        EXPECT_TRUE (kept == content);
    }
}

INSTANTIATE_TEST_SUITE_P (
    SettingsFile, SettingsFileBadContent,
    ::testing::Values (BadFile { "empty", [] { return juce::MemoryBlock(); }, false },
                       BadFile { "binary junk", binaryJunk, true },
                       BadFile { "another root element", [] { return textOf ("<OTHER><VALUE name=\"zoom.Tarvik\" val=\"1\"/></OTHER>"); }, true },
                       BadFile { "nested 100,000 deep", [] { return textOf (deeplyNested (100000)); }, true },
                       BadFile { "an entity that names itself", [] { return textOf ("<!DOCTYPE PROPERTIES [<!ENTITY a \"x&a;\">]><PROPERTIES><VALUE name=\"zoom.Tarvik\" val=\"&a;\"/></PROPERTIES>"); }, true },
                       BadFile { "a billion laughs", [] { return textOf (nestedEntities()); }, true },
                       BadFile { "an external entity", [] { return textOf ("<!DOCTYPE PROPERTIES SYSTEM \"/etc/passwd\"><PROPERTIES><VALUE name=\"zoom.Tarvik\" val=\"&root;\"/></PROPERTIES>"); }, true },
                       BadFile { "too large to read", [] { return textOf (tooLarge()); }, true }),
    [] (const auto& row) { return juce::String (row.param.what).retainCharacters ("abcdefghijklmnopqrstuvwxyz").toStdString(); });

// A value nested a few levels, as JUCE keeps an XML value, still reads and writes back whole.
TEST (SettingsFile, AValueNestedAFewLevelsIsKept)
{
    ASSERT_TRUE (path().getParentDirectory().createDirectory());
    ASSERT_TRUE (path().replaceWithText (deeplyNested (20)));

    SettingsFile file (path());
    const auto value = file.getValue ("zoom.Tarvik");
    ASSERT_TRUE (value);
    EXPECT_TRUE (value->startsWith ("<a><a><a>"));

    ASSERT_TRUE (file.setValue ("other", "1"));
    EXPECT_EQ (readByJuce (path())["zoom.Tarvik"], *value);
}

// Something else in the file's place is left alone: a folder (with whatever it holds) or a pipe,
// which reading would wait on for ever. The value waits in memory for a write that works.
TEST (SettingsFile, SomethingElseInTheFilesPlaceIsLeftAlone)
{
    ASSERT_TRUE (path().getParentDirectory().createDirectory());

    for (const auto& make : std::vector<std::function<void()>> {
             [] { ASSERT_TRUE (path().createDirectory()); ASSERT_TRUE (path().getChildFile ("inside").replaceWithText ("kept")); },
             [] { ASSERT_EQ (::mkfifo (path().getFullPathName().toRawUTF8(), 0600), 0); } })
    {
        make();
        SettingsFile file (path());

        EXPECT_FALSE (file.getValue ("zoom.Tarvik"));
        EXPECT_FALSE (file.setValue ("zoom.Tarvik", "1.5"));
        EXPECT_EQ (file.getValue ("zoom.Tarvik"), juce::String ("1.5"));
        EXPECT_TRUE (path().exists());
        EXPECT_FALSE (path().getSiblingFile ("Test.settings.unreadable").exists());

        if (path().isDirectory())
        {
            EXPECT_EQ (path().getChildFile ("inside").loadFileAsString(), "kept");
        }

        ASSERT_TRUE (path().deleteRecursively());
        EXPECT_TRUE (file.setValue ("other", "1"));
        EXPECT_EQ (readByJuce (path())["zoom.Tarvik"], "1.5");
        ASSERT_TRUE (path().deleteFile());
    }
}

// A read-only file is replaced as JUCE replaces it (a new file in its place), keeping every key.
TEST (SettingsFile, AReadOnlyFileKeepsItsKeys)
{
    SettingsFile file (path());
    ASSERT_TRUE (file.setValue ("other.program", "kept"));
    ASSERT_TRUE (path().setReadOnly (true));

    EXPECT_TRUE (file.setValue ("zoom.Tarvik", "1.5"));
    const auto values = readByJuce (path());
    EXPECT_EQ (values["other.program"], "kept");
    EXPECT_EQ (values["zoom.Tarvik"], "1.5");
}
} // namespace
