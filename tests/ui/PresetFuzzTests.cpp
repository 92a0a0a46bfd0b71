/*
 * Builds one real preset from a processor with non-default settings and writes 300 mutated or
 * random copies of it into the application preset folder. fuzzedBytes turns the base document into
 * one broken file. The test then lists the folder through a PresetBar, picks each entry in turn,
 * and after each pick checks every parameter and the stage order with everyParameterInRange. The
 * dialogs stand in for the user and must never be shown.
 */
#include "PresetSupport.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace presettest;

namespace
{
// Written into value attributes: numbers outside float range, things that are not numbers, empty
// or whitespace-only text, and entity text.
const char* const hostileValues[] = { "nan", "-nan", "inf", "-inf", "1e39", "-1e39", "1e308", "1e999", "", "abc", "0x10",
                                      "99999999999999999999999999", "-0", "1,5", " 3 ", "\t", "&amp;", "1e-320" };
// Written as stageOrder: wrong lengths, repeats, indices out of range, non-numbers, wrong
// separators and stray spaces.
const char* const hostileOrders[] = { "4,3,2,1,0", "0,0,0,0,0", "9,9,9,9,9", "-1,0,1,2,3", ",,,,", "4,3,2,1,0,5",
                                      "2147483648,1,2,3,4", "a,b,c,d,e", "", "4;3;2;1;0", " 4, 3, 2, 1, 0" };

// One file's bytes: a real preset, mutated in one of several ways, or plain noise.
std::string fuzzedBytes (juce::Random& random, const juce::String& base)
{
    // nextInt (7) gives 0 to 6, so the default branch handles 6.
    switch (random.nextInt (7))
    {
        case 0:
        {
            // Bytes flipped here and there.
            auto bytes = base.toStdString();

            // The loop runs 1 to 20 times, and positions are drawn over the whole string, so one
            // byte may be hit twice.
            for (int i = random.nextInt (20) + 1; --i >= 0;)
                bytes[(size_t) random.nextInt ((int) bytes.size())] = (char) random.nextInt (256);

            return bytes;
        }

        case 1:
            // Keeps a prefix strictly shorter than the base, possibly empty.
            return base.substring (0, random.nextInt (base.length())).toStdString();

        case 2:
        {
            // Every value replaced by something hostile.
            auto xml = juce::parseXML (base);

            // The base is parsed whole here, so the root and its PARAM children exist.
            for (auto* param : xml->getChildIterator())
                param->setAttribute ("value", hostileValues[random.nextInt ((int) std::size (hostileValues))]);

            xml->setAttribute ("stageOrder", hostileOrders[random.nextInt ((int) std::size (hostileOrders))]);
            return xml->toString().toStdString();
        }

        case 3:
        {
            // Children of other kinds, duplicated identifiers, missing attributes.
            auto xml = juce::parseXML (base);

            // Adds 0 to 29 children.
            for (int i = random.nextInt (30); --i >= 0;)
            {
                auto* child = xml->createNewChildElement (random.nextBool() ? "PARAM" : "X" + juce::String (i));
                // The child was just added, so the count is at least one. The pick may be that new
                // child, whose id then reads as empty.
                const auto* other = xml->getChildElement (random.nextInt (xml->getNumChildElements()));

                if (random.nextBool())
                    child->setAttribute ("id", other->getStringAttribute ("id"));

                if (random.nextBool())
                    child->setAttribute ("value", random.nextDouble() * 1e6 - 5e5);

                // In one case of four, a PARAM is nested a level below a child.
                if (random.nextInt (4) == 0)
                    child->createNewChildElement ("PARAM")->setAttribute ("id", other->getStringAttribute ("id"));
            }

            return xml->toString().toStdString();
        }

        case 4:
        {
            // Deep nesting around the document.
            juce::String text;
            // Wraps the document in 0 to 79 levels of elements.
            const auto depth = random.nextInt (80);

            for (int i = 0; i < depth; ++i)
                text << "<n>";

            // Everything up to and including the first "?>" is dropped, so the XML declaration
            // does not end up inside the nesting.
            text << base.fromFirstOccurrenceOf ("?>", false, false);

            for (int i = 0; i < depth; ++i)
                text << "</n>";

            return text.toStdString();
        }

        case 5:
        {
            // Between 0 and 3999 random bytes, possibly none.
            juce::MemoryBlock noise ((size_t) random.nextInt (4000));
            random.fillBitsRandomly (noise.getData(), noise.getSize());
            return std::string ((const char*) noise.getData(), noise.getSize());
        }

        default:
        {
            // Markup that is almost right.
            juce::String text ("<PARAMETERS stageOrder=\"");
            text << hostileOrders[random.nextInt ((int) std::size (hostileOrders))] << "\">";

            // Up to 59 entries, each with a one-letter id out of 26, so repeated ids are likely.
            for (int i = random.nextInt (60); --i >= 0;)
                text << "<PARAM id=\"" << juce::String::charToString ((juce::juce_wchar) ('a' + random.nextInt (26)))
                     << "\" value=\"" << hostileValues[random.nextInt ((int) std::size (hostileValues))] << "\"/>";

            // Half the time the root is left unclosed.
            if (random.nextBool())
                text << "</PARAMETERS>";

            return text.toStdString();
        }
    }
}

::testing::AssertionResult everyParameterInRange (VoiceProcessor& processor)
{
    // The reference dynamic_cast throws if a parameter is not ranged, which fails the test.
    for (auto* p : processor.getParameters())
    {
        auto& parameter = dynamic_cast<juce::RangedAudioParameter&> (*p);
        const auto value = parameter.getValue();
        const auto plain = parameter.convertFrom0to1 (value);
        const auto& range = parameter.getNormalisableRange();

        // The conditions are written negated so NaN fails them. For a NaN value, both value >= 0
        // and value <= 1 are false, so the check reports it.
        if (! (value >= 0.0f && value <= 1.0f) || ! (plain >= range.start && plain <= range.end))
            return ::testing::AssertionFailure() << parameter.getParameterID() << " at " << value << " (" << plain << ")";
    }

    const auto order = processor.getOrder();

    // Comparing as sets catches repeats and strays. For example, "0,0,0,0,0" becomes {0}, which is
    // not {0,1,2,3,4}.
    if (std::set<int> (order.begin(), order.end()) != std::set<int> { 0, 1, 2, 3, 4 })
        return ::testing::AssertionFailure() << "the stage order is no permutation";

    return ::testing::AssertionSuccess();
}
} // namespace

// Random and mutated files in the folder never crash the listing, a load or the marker, and
// whatever loads leaves every parameter inside its range.
TEST (PresetFuzz, BrokenFilesNeverCrashAndEveryParameterStaysInRange)
{
    // A ratio and an order away from the defaults make the base differ from a fresh processor.
    auto processor = makeProcessor();
    setPlain (*processor, "compressorRatio", 6.0f);
    processor->setOrder ({ 3, 1, 4, 0, 2 });
    const auto base = VoxPresets::createDocument (processor->apvts.copyState())->toString();

    // A fixed seed makes every run write the same files.
    juce::Random random (20261217);
    const auto presetFolder = folder (Builds::application);
    presetFolder.createDirectory();

    for (int i = 0; i < 300; ++i)
    {
        // Names with what file names may hold, as files copied in would have.
        auto name = juce::String::formatted ("fuzz %03d", i);

        // Every tenth name gets one of the 17 characters in the string, chosen by index 0 to 16.
        if (i % 10 == 0)
            name << " #@,;:<>*^|?\\~.."[random.nextInt (17)];

        const auto bytes = fuzzedBytes (random, base);
        presetFolder.getChildFile (name + VoxPresets::extension).replaceWithData (bytes.data(), bytes.size());
    }

    PresetBar bar (*processor);
    AnsweringDialogs dialogs;
    bar.dialogs = &dialogs;

    juce::StringArray shown;
    bar.createMenu (shown);
    // Every file is listed, however broken its contents.
    ASSERT_EQ (shown.size(), 300);

    int loaded = 0;

    for (int i = 0; i < shown.size(); ++i)
    {
        // Cleared before each pick, so a matching name afterwards can only come from this load.
        processor->apvts.state.setProperty ("userPreset", juce::String(), nullptr);
        bar.menuChosen (PresetBar::firstUserItem + i, shown);
        // The timer callback is driven directly instead of waiting for the timer.
        bar.timerCallback();

        if (processor->apvts.state.getProperty ("userPreset").toString() == shown[i])
            ++loaded;

        // Checked after every pick, whether or not the load succeeded.
        ASSERT_TRUE (everyParameterInRange (*processor)) << shown[i];
    }

    // Some files must load and some must be refused.
    EXPECT_GT (loaded, 50) << "enough of the files parse to reach the parameters";
    EXPECT_LT (loaded, 300);
    EXPECT_TRUE (dialogs.shown.empty());
}
