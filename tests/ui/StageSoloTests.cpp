/*
 * Tests Alt-click soloing of the eight stage switches through an opened editor. Helpers write the
 * switches as a string of digits in VoiceContent::stageSwitches() order and copy the processor's
 * soloSaved list into comparable pairs. Each test sets the switches, and sometimes soloSaved,
 * straight on the processor, Alt-clicks a panel's LED or the loudness strip's LED, and compares
 * the switches and the saved list after each click. Further tests check that each changed switch
 * is one host gesture, that the saved list survives a new editor, and which panel shows the solo
 * tick.
 */
#include "VoiceEditorSupport.h"

#include "ParameterHost.h"
#include "SyntheticMouse.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{
using Saved = std::vector<std::pair<std::string, bool>>;

// The eight switches as one line, "1" for on, in chain order.
std::string switches (const VoiceProcessor& processor)
{
    std::string states;

    // A raw value above 0.5 counts as on.
    for (const auto* id : VoiceContent::stageSwitches())
        states += processor.apvts.getRawParameterValue (id)->load() > 0.5f ? '1' : '0';

    return states;
}

void setSwitches (VoiceProcessor& processor, const std::string& states)
{
    // Digit i sets switch stageSwitches()[i]; any character other than '1' sets it to 0.
    for (size_t i = 0; i < states.size(); ++i)
        setPlain (processor, VoiceContent::stageSwitches()[i], states[i] == '1' ? 1.0f : 0.0f);
}

Saved saved (const VoiceProcessor& processor)
{
    Saved pairs;

    // Copies soloSaved in its own order, so the comparison also checks the order of the entries.
    for (const auto& [id, on] : processor.soloSaved)
        pairs.emplace_back (id, on);

    return pairs;
}

Saved savedFrom (const std::string& states)
{
    Saved pairs;

    // Builds the expected saved list in chain order, one pair for each digit.
    for (size_t i = 0; i < states.size(); ++i)
        pairs.emplace_back (VoiceContent::stageSwitches()[i], states[i] == '1');

    return pairs;
}

void altClick (juce::Component& led)
{
    // Clicks the LED with Alt held down, as a user's Alt-click would.
    uitest::SyntheticMouse (led, juce::ModifierKeys::altModifier).click();
}

// Alt-clicks, by switch: the seven panels' LEDs and the loudness strip's.
void altClickStage (VoiceContent& content, const char* id)
{
    // The loudness LED sits in the output panel's loudness strip, so it is reached there and not
    // through panelFor.
    if (juce::String (id) == "loudnessOn")
        altClick (content.getOutputPanel().loudness.led);
    else
        altClick (content.panelFor (id)->led);
}

// One click: the switch whose LED is Alt-clicked, the switch digits expected afterwards, and the
// saved list expected afterwards as digits.
struct SoloStep
{
    const char* clicked;
    std::string after;
    std::string savedAfter;   // empty: the list is empty
};

// A named case: the starting switches, a starting saved list, and the clicks that follow.
struct SoloCase
{
    const char* name;
    std::string before;
    std::vector<std::pair<const char*, bool>> savedBefore;
    std::vector<SoloStep> steps;
};
} // namespace

// Switch states are eight digits in chain order: input, de-esser, expander, compressor, EQ,
// limiter, output, loudness.
TEST (StageSolo, AltClicksSoloAndPutBack)
{
    // A trace of "a switch the list lacks goes on": the saved list has no outputOn entry, so
    // restoring it gives input 1, de-esser 0, expander 1, compressor 0, EQ 1, limiter 1, output 1
    // (missing, so on), loudness 0, which is "10101110".
    const SoloCase cases[] {
        { "solo and undo", "11111111", {}, { { "compressorOn", "00010000", "11111111" }, { "compressorOn", "11111111", "" } } },
        { "a second solo saves the first solo's states",
          "11111111",
          {},
          { { "compressorOn", "00010000", "11111111" }, { "deEsserOn", "01000000", "00010000" }, { "deEsserOn", "00010000", "" } } },
        { "a lone switch with nothing saved counts as a solo: all go on", "00100000", {}, { { "expanderOn", "11111111", "" } } },
        { "a switch the list lacks goes on",
          "00000100",
          { { "inputOn", true }, { "deEsserOn", false }, { "expanderOn", true }, { "compressorOn", false }, { "eqOn", true },
            { "limiterOn", true }, { "loudnessOn", false } },
          { { "limiterOn", "10101110", "" } } },
        { "the loudness strip's LED", "10111011", {}, { { "loudnessOn", "00000001", "10111011" }, { "loudnessOn", "10111011", "" } } },
        { "a stage that is off goes on alone", "11100000", {}, { { "eqOn", "00001000", "11100000" } } },
        { "with every switch off", "00000000", {}, { { "outputOn", "00000010", "00000000" }, { "outputOn", "00000000", "" } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        voicetest::Opened opened;
        auto& processor = *opened.processor;
        setSwitches (processor, c.before);
        // Setting soloSaved directly lets a case start with states already saved.
        processor.soloSaved = c.savedBefore;

        for (const auto& step : c.steps)
        {
            SCOPED_TRACE (step.clicked);
            altClickStage (opened.content(), step.clicked);
            EXPECT_EQ (switches (processor), step.after);
            EXPECT_EQ (saved (processor), step.savedAfter.empty() ? Saved {} : savedFrom (step.savedAfter));
        }
    }
}

// Every switch that changes is one whole gesture; one already where the solo wants it is left
// alone.
TEST (StageSolo, EachChangedSwitchIsOneGesture)
{
    voicetest::Opened opened;
    auto& processor = *opened.processor;
    setSwitches (processor, "11110000");

    std::map<std::string, std::unique_ptr<uitest::GestureRecorder>> recorders;

    for (const auto* id : VoiceContent::stageSwitches())
        recorders[id] = std::make_unique<uitest::GestureRecorder> (*processor.apvts.getParameter (id));

    // Soloing the compressor from "11110000" turns off only the input, de-esser and expander; the
    // other switches are already where the solo wants them.
    altClickStage (opened.content(), "compressorOn");

    const uitest::Events off { "begin", "value 0", "end" };
    const std::map<std::string, uitest::Events> expected {
        { "inputOn", off }, { "deEsserOn", off }, { "expanderOn", off }, { "compressorOn", {} },
        { "eqOn", {} },     { "limiterOn", {} },  { "outputOn", {} },    { "loudnessOn", {} },
    };

    for (const auto& [id, events] : expected)
        EXPECT_EQ (recorders[id]->events, events) << id;

    for (auto& [id, recorder] : recorders)
        recorder->events.clear();

    // The second Alt-click puts back the three switches that the solo turned off.
    altClickStage (opened.content(), "compressorOn");
    const uitest::Events on { "begin", "value 1", "end" };

    for (const auto* id : { "inputOn", "deEsserOn", "expanderOn" })
        EXPECT_EQ (recorders[id]->events, on) << id;

    for (const auto* id : { "compressorOn", "eqOn", "limiterOn", "outputOn", "loudnessOn" })
        EXPECT_TRUE (recorders[id]->events.empty()) << id;
}

// The saved states live in the processor: a solo made in one editor is undone in the next.
TEST (StageSolo, TheSavedStatesOutliveTheEditor)
{
    voicetest::Opened opened;
    auto& processor = *opened.processor;
    setSwitches (processor, "11011111");

    altClickStage (opened.content(), "limiterOn");
    ASSERT_EQ (switches (processor), "00000100");

    // Destroys the editor and makes a new one from the same processor; the second Alt-click then
    // restores "11011111".
    opened.editor.reset();
    opened.editor.reset (processor.createEditor());
    altClickStage (opened.content(), "limiterOn");
    EXPECT_EQ (switches (processor), "11011111");
}

// A switch changed by hand after a solo makes the next Alt-click a new solo, saving the states as
// they are then.
TEST (StageSolo, AHandChangeMakesTheNextAltClickANewSolo)
{
    voicetest::Opened opened;
    auto& processor = *opened.processor;
    setSwitches (processor, "11111111");

    altClickStage (opened.content(), "compressorOn");
    // A hand change: after the solo, EQ is turned back on, so the switches read "00011000".
    setPlain (processor, "eqOn", 1.0f);

    // With the switches no longer as the solo left them, this click starts a new solo and saves
    // "00011000".
    altClickStage (opened.content(), "compressorOn");
    EXPECT_EQ (switches (processor), "00010000");
    EXPECT_EQ (saved (processor), savedFrom ("00011000"));

    altClickStage (opened.content(), "compressorOn");
    EXPECT_EQ (switches (processor), "00011000");
}

// The tick marks the stage heard alone, or the loudness strip for the loudness stage; with more
// than one stage on, or none, nothing is marked.
TEST (StageSolo, TheTickMarksTheSoloedStage)
{
    voicetest::Opened opened;
    auto& processor = *opened.processor;
    auto& content = opened.content();

    // The first seven digits come from the panels for the first seven switches, and the eighth
    // from the loudness strip.
    const auto marked = [&content]
    {
        std::string marks;

        for (size_t i = 0; i < 7; ++i)
            marks += content.panelFor (VoiceContent::stageSwitches()[i])->isSoloed() ? '1' : '0';

        return marks + (content.getOutputPanel().loudness.isSoloed() ? '1' : '0');
    };

    // Each pair maps switch states to the expected marks: exactly one switch on marks that stage,
    // while two on, none on or all on mark nothing.
    const std::pair<std::string, std::string> cases[] {
        { "00001000", "00001000" }, { "00000010", "00000010" }, { "00000001", "00000001" },
        { "00001001", "00000000" }, { "00000000", "00000000" }, { "11111111", "00000000" },
        { "10000000", "10000000" },
    };

    for (const auto& [states, marks] : cases)
    {
        setSwitches (processor, states);
        // The tick reads the switches and updates the marks before they are compared.
        content.tick();
        EXPECT_EQ (marked(), marks) << states;
    }
}
