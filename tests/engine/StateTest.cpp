/*
 * Tests how the processor saves and restores its state. The blob is four marker bytes, a
 * little-endian byte count, single-line XML of a PARAMETERS tree and a closing zero byte. The
 * tests cover round trips in every build, refusal of malformed, deeply nested or DOCTYPE
 * documents, parsing of the stageOrder attribute, clamping of bad values, a fuzz run of random and
 * mutated blobs, the permutation check of setOrder, and the loudness target table. Helpers read
 * and write blobs, build one around any XML text, pull the text back out, and snapshot or change
 * every parameter.
 */
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

namespace
{
juce::MemoryBlock stateOf (VoiceProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

void restore (VoiceProcessor& processor, const juce::MemoryBlock& blob)
{
    // The size is narrowed to int, as setStateInformation takes it.
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
}

// A blob as the processor writes it, around any XML text.
juce::MemoryBlock blobAround (const juce::String& xmlText)
{
    juce::MemoryBlock blob;
    // false starts writing at the beginning of the block instead of appending to it.
    juce::MemoryOutputStream out (blob, false);
    // The marker that opens the processor's own blobs; JUCE writes ints little-endian.
    out.writeInt (0x21324356);
    // The byte count covers only the UTF-8 text, without the terminator, so header plus terminator
    // add 9 bytes to it.
    out.writeInt ((int) xmlText.getNumBytesAsUTF8());
    out.write (xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8());
    // The closing zero byte, which the blob tests expect as the last byte.
    out.writeByte (0);
    // Flushing makes the block's size match the bytes written before it is returned.
    out.flush();
    return blob;
}

juce::String xmlTextOf (const juce::MemoryBlock& blob)
{
    // Skips the 8 header bytes and drops the closing zero; a 100-byte text sits in a 109-byte
    // blob.
    return juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, (int) blob.getSize() - 9);
}

std::vector<float> normalisedValues (const juce::AudioProcessor& processor)
{
    std::vector<float> values;

    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());

    return values;
}

// Moves every exposed parameter away from its default, differently per parameter.
void changeEveryParameter (VoiceProcessor& processor)
{
    int i = 0;

    for (auto* p : processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p);
        // Each parameter moves by a different amount, so values swapped between parameters would
        // show. With default 0, parameter 0 goes to 0.37 and parameter 1 to 0.48; a default of 0.8
        // at i = 0 wraps to 0.17.
        const auto target = std::fmod (parameter->getDefaultValue() + 0.37f + 0.11f * (float) i++, 1.0f);
        // A legal value of the parameter, as a host would set through its plain value.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (parameter->convertFrom0to1 (target)));
    }
}

void expectParametersInRange (const VoiceProcessor& processor)
{
    for (auto* p : processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p);
        const auto normalised = parameter->getValue();
        // A NaN fails both comparisons, so this assertion also catches non-finite values.
        ASSERT_TRUE (normalised >= 0.0f && normalised <= 1.0f) << parameter->getParameterID();

        // The raw plain value must lie inside the parameter's own range, not just the normalised
        // one.
        const auto raw = processor.apvts.getRawParameterValue (parameter->getParameterID())->load();
        const auto& range = parameter->getNormalisableRange();
        ASSERT_TRUE (raw >= range.start && raw <= range.end) << parameter->getParameterID() << " " << raw;
    }
}

// A non-default order shared by several tests.
std::array<int, 5> reversed { 4, 3, 2, 1, 0 };
} // namespace

TEST (StateBlob, IsSingleLineParametersXmlInsideJuceBinaryWrapper)
{
    for (const auto* build : allBuilds())
    {
        SCOPED_TRACE (build->pluginName);
        const auto processor = makeProcessor (*build);
        // A non-default order gives the stageOrder attribute something to check.
        processor->setOrder (reversed);
        const auto blob = stateOf (*processor);
        const auto* bytes = static_cast<const uint8_t*> (blob.getData());

        ASSERT_GT (blob.getSize(), 9u);
        EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes, 4), "VC2!");
        // The stored length is the blob size less 9: 4 marker bytes, 4 length bytes and the
        // terminator.
        EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) blob.getSize() - 9);
        EXPECT_EQ (bytes[blob.getSize() - 1], 0);

        const auto text = xmlTextOf (blob);
        EXPECT_FALSE (text.containsChar ('\n'));
        EXPECT_TRUE (text.startsWith ("<?xml"));

        const auto xml = juce::parseXML (text);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), "PARAMETERS");
        EXPECT_EQ (xml->getStringAttribute ("stageOrder"), "4,3,2,1,0");
        // One PARAM child per exposed parameter.
        EXPECT_EQ (xml->getNumChildElements(), processor->getParameters().size());

        for (auto* child : xml->getChildIterator())
        {
            EXPECT_EQ (child->getTagName(), "PARAM");
            EXPECT_NE (processor->apvts.getParameter (child->getStringAttribute ("id")), nullptr);
            EXPECT_TRUE (child->hasAttribute ("value"));
        }
    }
}

TEST (StateBlob, RoundTripsIntoAFreshProcessorOfEveryBuild)
{
    for (const auto* build : allBuilds())
    {
        SCOPED_TRACE (build->pluginName);
        const auto original = makeProcessor (*build);
        changeEveryParameter (*original);
        original->setOrder ({ 2, 0, 4, 1, 3 });
        // The base is put straight into the tree; restoring must make it active with this value.
        original->apvts.state.setProperty ("loudnessBase", -21.5, nullptr);

        const auto fresh = makeProcessor (*build);
        restore (*fresh, stateOf (*original));

        const auto restored = normalisedValues (*fresh);
        const auto saved = normalisedValues (*original);
        ASSERT_EQ (restored.size(), saved.size());

        // Plain values pass through text, so the normalised values may differ in the last bits.
        for (size_t i = 0; i < saved.size(); ++i)
            EXPECT_NEAR (restored[i], saved[i], 1.0e-6f) << i;

        EXPECT_EQ (fresh->getOrder(), (std::array<int, 5> { 2, 0, 4, 1, 3 }));
        EXPECT_TRUE (fresh->baseActive.load());
        EXPECT_FLOAT_EQ (fresh->loudnessBase.load(), -21.5f);
        // Saving the restored processor gives the same bytes, so save and restore are stable in
        // both directions.
        EXPECT_EQ (stateOf (*fresh), stateOf (*original));
    }
}

TEST (StateRestore, RootNameIsAcceptedInAnyCaseButStoredCanonically)
{
    const auto original = makeProcessor();
    original->apvts.getParameter ("inputTrim")->setValueNotifyingHost (0.75f);
    // Only the root tag is lower-cased; the parameter values are left as saved.
    auto text = xmlTextOf (stateOf (*original)).replace ("<PARAMETERS", "<parameters").replace ("</PARAMETERS>", "</parameters>");

    const auto fresh = makeProcessor();
    restore (*fresh, blobAround (text));

    EXPECT_FLOAT_EQ (fresh->apvts.getParameter ("inputTrim")->getValue(), 0.75f);
    // The tree's type is stored in upper case, whatever case the text used.
    EXPECT_EQ (fresh->apvts.state.getType().toString(), "PARAMETERS");
    EXPECT_TRUE (xmlTextOf (stateOf (*fresh)).contains ("<PARAMETERS "));
}

// Rejected blobs leave the parameters alone, yet the order, base and target are re-derived
// from the tree the processor still holds.
TEST (StateRestore, RejectedBlobsLeaveParametersAndStillReDerive)
{
    // A valid blob that the cases below copy and damage.
    const auto good = blobAround ("<?xml version=\"1.0\"?><PARAMETERS stageOrder=\"1,0,2,3,4\"/>");
    struct Case { const char* name; juce::MemoryBlock blob; };
    // short keeps only the 8 header bytes, with no text or terminator; nothing is an empty block.
    std::vector<Case> cases {
        { "wrong root", blobAround ("<?xml version=\"1.0\"?><STATE stageOrder=\"1,0,2,3,4\"/>") },
        { "not xml", blobAround ("this is not xml at all") },
        { "empty text", blobAround ("") },
        { "short", juce::MemoryBlock (good.getData(), 8) },
        { "nothing", {} },
    };

    auto badMagic = good;
    // Changing the first marker byte is enough to reject the blob.
    static_cast<char*> (badMagic.getData())[0] = 'X';
    cases.push_back ({ "bad magic", badMagic });

    auto zeroLength = good;
    // Clears the two low bytes of the little-endian length, which makes the length zero for a text
    // this short.
    static_cast<char*> (zeroLength.getData())[4] = 0;
    static_cast<char*> (zeroLength.getData())[5] = 0;
    cases.push_back ({ "zero length", zeroLength });

    auto negativeLength = good;
    // 0x80 in the top byte sets the sign bit, so the length read as an int is negative.
    static_cast<unsigned char*> (negativeLength.getData())[7] = 0x80;
    cases.push_back ({ "negative length", negativeLength });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto processor = makeProcessor();
        changeEveryParameter (*processor);
        const auto before = normalisedValues (*processor);

        // Put an order and a base into the tree without publishing the order.
        processor->apvts.state.setProperty ("stageOrder", "4,3,2,1,0", nullptr);
        // measureArmed is set here and must come out cleared after any restore attempt, even a
        // rejected one.
        processor->apvts.state.setProperty ("loudnessBase", -20.0, nullptr);
        processor->measureArmed = true;

        processor->setStateInformation (c.blob.getData(), (int) c.blob.getSize());

        EXPECT_EQ (normalisedValues (*processor), before);
        // The order comes from the tree property set above, not from the rejected blob.
        EXPECT_EQ (processor->getOrder(), reversed);
        EXPECT_TRUE (processor->baseActive.load());
        EXPECT_FLOAT_EQ (processor->loudnessBase.load(), -20.0f);
        EXPECT_FALSE (processor->measureArmed.load());
        // The target index is re-derived as the rounded loudnessTarget value.
        EXPECT_EQ (processor->loudnessTargetIndex.load(), juce::roundToInt (processor->parameterValue ("loudnessTarget")));
    }

    // A null pointer with a size is refused too.
    const auto processor = makeProcessor();
    // A null pointer with a positive size; the order stays at the default.
    processor->setStateInformation (nullptr, 100);
    EXPECT_EQ (processor->getOrder(), VoiceProcessor::defaultOrder);
}

// A session file is outside input: a state nested deeper than any the processor writes, or one
// that declares a document type, is refused before it is parsed, and leaves the state as it was.
TEST (StateRestore, DeepOrDeclaredDocumentsAreIgnoredAndLeaveTheState)
{
    std::string nested ("<?xml version=\"1.0\"?><PARAMETERS stageOrder=\"1,0,2,3,4\">");

    // 200000 nested elements, far deeper than any state the processor writes.
    for (int i = 0; i < 200000; ++i)
        nested += "<a>";

    for (int i = 0; i < 200000; ++i)
        nested += "</a>";

    nested += "</PARAMETERS>";
    const juce::String deep (nested);

    const std::vector<std::pair<const char*, juce::String>> cases {
        { "nested 200000 deep", deep },
        { "document type", "<?xml version=\"1.0\"?><!DOCTYPE PARAMETERS [<!ENTITY e \"x\">]><PARAMETERS stageOrder=\"1,0,2,3,4\"/>" },
    };

    for (const auto& [name, text] : cases)
    {
        SCOPED_TRACE (name);
        const auto processor = makeProcessor();
        changeEveryParameter (*processor);
        const auto before = normalisedValues (*processor);

        restore (*processor, blobAround (text));

        EXPECT_EQ (normalisedValues (*processor), before);
        // The text's stageOrder of 1,0,2,3,4 is not applied, so the order stays at the default.
        EXPECT_EQ (processor->getOrder(), VoiceProcessor::defaultOrder);
    }
}

TEST (StateRestore, LengthLargerThanTheBlobParsesWhatIsThere)
{
    const auto original = makeProcessor();
    original->apvts.getParameter ("eqMidGain")->setValueNotifyingHost (0.2f);
    auto blob = stateOf (*original);
    // The third length byte becomes 0x7f, which adds 0x7f × 65536 bytes to the stored length,
    // millions more than the blob holds.
    static_cast<unsigned char*> (blob.getData())[6] = 0x7f;   // a stored length far beyond the blob

    const auto fresh = makeProcessor();
    restore (*fresh, blob);
    EXPECT_FLOAT_EQ (fresh->apvts.getParameter ("eqMidGain")->getValue(), 0.2f);
}

TEST (StateRestore, StageOrderTextGivesThatOrderOrTheDefault)
{
    struct Case { const char* text; std::array<int, 5> order; };
    // By these cases, five comma-separated values, each read as a leading integer after blanks,
    // must form a permutation of 0 to 4. Too few or too many values, repeats, out-of-range or
    // overflowing numbers, words, empty text or a quote inside the text all give the default
    // order.
    const Case cases[] {
        { "4,3,2,1,0", reversed },
        { " 4, 3,2,  1,0", reversed },      // blanks before numbers are allowed
        { "4x,3,2,1,0 and more", reversed }, // text after a number is ignored
        { "0,1,2,3", VoiceProcessor::defaultOrder },
        { "0,0,1,2,3", VoiceProcessor::defaultOrder },
        { "5,1,2,3,4", VoiceProcessor::defaultOrder },
        { "-1,1,2,3,0", VoiceProcessor::defaultOrder },
        { "0,1,2,3,4,5", VoiceProcessor::defaultOrder },
        { "a,b,c,d,e", VoiceProcessor::defaultOrder },
        { "4294967296,3,2,1,0", VoiceProcessor::defaultOrder },
        { "99999999999999999999999,3,2,1,0", VoiceProcessor::defaultOrder },
        { "", VoiceProcessor::defaultOrder },
        { "\"4,3\",2,1,0", VoiceProcessor::defaultOrder },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto processor = makeProcessor();
        processor->setOrder ({ 1, 0, 2, 3, 4 });
        const auto text = juce::String ("<?xml version=\"1.0\"?><PARAMETERS stageOrder=\"")
                          + juce::String (c.text).replace ("\"", "&quot;") + "\"/>";
        restore (*processor, blobAround (text));

        EXPECT_EQ (processor->getOrder(), c.order);
        const auto expectedText = juce::String (c.order[0]) + "," + juce::String (c.order[1]) + "," + juce::String (c.order[2])
                                  + "," + juce::String (c.order[3]) + "," + juce::String (c.order[4]);
        // The tree property is rewritten in canonical form: " 4, 3,2,  1,0" is stored as
        // "4,3,2,1,0".
        EXPECT_EQ (processor->apvts.state.getProperty ("stageOrder").toString(), expectedText);
    }

    // No property at all: the default order, now written.
    const auto processor = makeProcessor();
    processor->setOrder (reversed);
    restore (*processor, blobAround ("<?xml version=\"1.0\"?><PARAMETERS/>"));
    EXPECT_EQ (processor->getOrder(), VoiceProcessor::defaultOrder);
    // With no attribute at all, the default order is written back into the tree.
    EXPECT_EQ (processor->apvts.state.getProperty ("stageOrder").toString(), "0,1,2,3,4");
}

TEST (StateRestore, MissingBaseClearsIt)
{
    const auto processor = makeProcessor();
    processor->baseActive = true;
    processor->loudnessBase = -18.0f;
    // With no loudnessBase attribute, the base is switched off and reset to 0.
    restore (*processor, blobAround ("<?xml version=\"1.0\"?><PARAMETERS/>"));
    EXPECT_FALSE (processor->baseActive.load());
    EXPECT_EQ (processor->loudnessBase.load(), 0.0f);
}

// A corrupt value must not put a parameter outside its range: NaN is taken as missing.
TEST (StateRestore, NonNumericAndNonFiniteValuesStayInRange)
{
    const auto processor = makeProcessor();
    // -1e999 overflows to negative infinity when parsed, 17 lies past the target's last index, and
    // notAParameter matches no parameter.
    const auto text = juce::String ("<?xml version=\"1.0\"?><PARAMETERS>")
                      + "<PARAM id=\"inputTrim\" value=\"nan\"/>"
                      + "<PARAM id=\"eqMidGain\" value=\"inf\"/>"
                      + "<PARAM id=\"eqLowGain\" value=\"-1e999\"/>"
                      + "<PARAM id=\"outputLevel\" value=\"garbage\"/>"
                      + "<PARAM id=\"limiterThreshold\" value=\"NaN\"/>"
                      + "<PARAM id=\"loudnessTarget\" value=\"17\"/>"
                      + "<PARAM id=\"notAParameter\" value=\"3\"/>"
                      + "</PARAMETERS>";
    restore (*processor, blobAround (text));

    expectParametersInRange (*processor);
    EXPECT_FLOAT_EQ (processor->parameterValue ("inputTrim"), 0.0f);
    // The infinities land on the range ends, 15 and -15.
    EXPECT_FLOAT_EQ (processor->parameterValue ("eqMidGain"), 15.0f);
    EXPECT_FLOAT_EQ (processor->parameterValue ("eqLowGain"), -15.0f);
    EXPECT_NEAR (processor->parameterValue ("limiterThreshold"), -3.0f, 1.0e-3f);
    // 17 is held at the top index, 4.
    EXPECT_FLOAT_EQ (processor->parameterValue ("loudnessTarget"), 4.0f);
}

TEST (StateFuzz, RandomAndMutatedBlobsNeverBreakTheProcessor)
{
    // The fixed seed makes the 3000 iterations repeat exactly.
    juce::Random random (0x7a41);
    const auto processor = makeProcessor();
    auto seed = stateOf (*processor);

    const juce::StringArray snippets { "<PARAM id=\"inputTrim\" value=\"nan\"/>", "<PARAMETERS>", "</PARAMETERS>",
                                       "stageOrder=\"9,9,9\"", "value=\"1e39\"", "<!--", "&#0;", "\xff\xfe", "<![CDATA[",
                                       "loudnessBase=\"x\"", "id=\"\"", "<PARAM/>", "\"" };

    for (int iteration = 0; iteration < 3000; ++iteration)
    {
        juce::MemoryBlock blob;

        // Four kinds of damaged blob in rotation, each fed to the same processor in turn.
        switch (iteration % 4)
        {
            case 0: // random bytes, sometimes behind a valid magic number
            {
                blob.setSize ((size_t) random.nextInt (400));
                random.fillBitsRandomly (blob.getData(), blob.getSize());

                // About half of the random blobs get the valid marker, so parsing goes past the
                // first check.
                if (blob.getSize() >= 4 && random.nextBool())
                    blob.copyFrom ("VC2!", 0, 4);
                break;
            }
            case 1: // flipped bits of a good blob
            {
                blob = seed;
                // Flips one to twenty random bits, anywhere in the blob including the header.
                for (int flips = random.nextInt (20) + 1; --flips >= 0;)
                    static_cast<char*> (blob.getData())[random.nextInt ((int) blob.getSize())] ^= (char) (1 << random.nextInt (8));
                break;
            }
            case 2: // a good blob cut short
            {
                // Cut to a random length shorter than the full blob.
                blob = juce::MemoryBlock (seed.getData(), (size_t) random.nextInt ((int) seed.getSize()));
                break;
            }
            default: // snippets spliced into good XML text
            {
                auto text = xmlTextOf (seed);
                // One to four times, up to 10 characters at a random place are replaced by a
                // snippet.
                for (int splices = random.nextInt (4) + 1; --splices >= 0;)
                    text = text.replaceSection (random.nextInt (text.length()), random.nextInt (10),
                                                snippets[random.nextInt (snippets.size())]);
                blob = blobAround (text);
                break;
            }
        }

        processor->setStateInformation (blob.getData(), (int) blob.getSize());

        // After every blob, each parameter must be in range, the order a permutation, and the root
        // type PARAMETERS.
        expectParametersInRange (*processor);
        auto order = processor->getOrder();
        std::sort (order.begin(), order.end());
        // Sorting the order and comparing it with the default proves a permutation, since the
        // default order is 0 to 4 in sequence.
        ASSERT_EQ (order, VoiceProcessor::defaultOrder);
        ASSERT_EQ (processor->apvts.state.getType().toString(), "PARAMETERS");

        // Keep evolving the seed from whatever state survived.
        if (random.nextInt (10) == 0)
            seed = stateOf (*processor);
    }
}

TEST (StageOrder, AcceptsOnlyPermutations)
{
    const auto processor = makeProcessor();
    processor->setOrder (reversed);
    // The packed value for the reversed order; the rejected orders below must leave it and the
    // tree property unchanged.
    EXPECT_EQ (processor->packedOrder.load(), 668);
    EXPECT_EQ (processor->apvts.state.getProperty ("stageOrder").toString(), "4,3,2,1,0");
    EXPECT_EQ (processor->getOrder(), reversed);

    for (const auto& bad : { std::array<int, 5> { 0, 1, 2, 3, 3 }, std::array<int, 5> { 0, 1, 2, 3, -1 },
                             std::array<int, 5> { 0, 1, 2, 3, 5 }, std::array<int, 5> { 7, 7, 7, 7, 7 } })
    {
        // A repeat, a negative value, a value out of range and all-equal values are each refused.
        processor->setOrder (bad);
        EXPECT_EQ (processor->packedOrder.load(), 668);
        EXPECT_EQ (processor->apvts.state.getProperty ("stageOrder").toString(), "4,3,2,1,0");
    }

    processor->setOrder (VoiceProcessor::defaultOrder);
    // The default order packs to a different value than the reversed one.
    EXPECT_EQ (processor->packedOrder.load(), 18056);
}

TEST (LoudnessTarget, PresetTargetsAndCustom)
{
    const auto processor = makeProcessor();
    auto* target = processor->apvts.getParameter ("loudnessTarget");
    auto* custom = processor->apvts.getParameter ("loudnessCustom");
    custom->setValueNotifyingHost (custom->convertTo0to1 (-20.0f));

    // Indices 0 to 3 give fixed levels; index 4 gives the custom value of -20 set above.
    const float expected[] { -16.0f, -14.0f, -23.0f, -19.0f, -20.0f };

    for (int i = 0; i < 5; ++i)
    {
        target->setValueNotifyingHost (target->convertTo0to1 ((float) i));
        EXPECT_FLOAT_EQ (processor->getLoudnessTarget(), expected[i]) << i;
    }

    // A plug-in that holds the target reads the held Podcast target.
    EXPECT_FLOAT_EQ (makeProcessor (Builds::eq)->getLoudnessTarget(), -16.0f);
}
