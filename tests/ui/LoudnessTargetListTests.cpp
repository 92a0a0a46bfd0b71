/*
 * Tests the loudness target list against a real processor state. Clicking a row sets
 * loudnessTarget in one begin/value/end gesture, and the custom label edits loudnessCustom.
 * Choosing Audiobook moves the ceiling to -3 dBTP once, unless it is already there, while opening
 * a list or restoring a state leaves the ceiling alone. Helpers build processors with the
 * Audiobook rule already run, capture state blobs, and settle, which delivers posted messages and
 * then the processor's pending update. GestureRecorder keeps each parameter's gestures, so tests
 * can compare exact event lists.
 */
#include "components/LoudnessUI.h"
#include "engine/loudness/LoudnessTables.h"

#include "GuiHarness.h"
#include "ParameterHost.h"
#include "SyntheticMouse.h"
#include "support/TestProcessor.h"

#include <functional>
#include <thread>

namespace
{
// Choice indices of the loudnessTarget and loudnessCeiling parameters.
constexpr int podcast = 0, broadcast = 2, audiobook = 3, custom = 4;
constexpr int minus1 = 0, minus3 = 1;

int plainChoice (VoiceProcessor& processor, const char* id)
{
    return juce::roundToInt (processor.parameterValue (id));
}

// A processor whose target and ceiling are set with the engine's own Audiobook rule already run,
// so that the state is exactly the one asked for.
std::unique_ptr<VoiceProcessor> processorWith (int target, int ceiling)
{
    auto processor = makeProcessor();
    setPlain (*processor, "loudnessTarget", (float) target);
    // Runs the update posted by the target change before setting the ceiling, so processorWith
    // (audiobook, minus1) really ends at -1 and not at -3.
    processor->handleUpdateNowIfNeeded();
    setPlain (*processor, "loudnessCeiling", (float) ceiling);
    return processor;
}

juce::MemoryBlock stateBlob (int target, int ceiling)
{
    juce::MemoryBlock blob;
    // The temporary processor exists only to write its state and is destroyed with this statement.
    processorWith (target, ceiling)->getStateInformation (blob);
    return blob;
}

// Delivers what the list and the processor posted, as the message loop would.
void settle (VoiceProcessor& processor)
{
    deliverMessages();
    // Messages go first, because what the list posts can set a parameter that the processor's
    // update then acts on.
    processor.handleUpdateNowIfNeeded();
}

void typeInto (juce::Label& label, const juce::String& text)
{
    // Opening the editor is itself a user action on the list, which the typed-value test relies
    // on.
    label.showEditor();
    auto* editor = label.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    editor->setText (text, false);
    // Passing false keeps the typed text, so the label commits it as if Return had been pressed.
    label.hideEditor (false);
}

juce::Point<float> rowCentre (int row)
{
    // Rows are rowHeight tall, and 12 puts the point near a row's middle; with the 25-pixel rows
    // the fill test assumes, row 2 gives y 62.
    return { 40.0f, (float) (row * LoudnessUI::TargetList::rowHeight + 12) };
}

// A list over a processor; open() replaces both, the list and its recorder going first.
class TargetListTest : public ::testing::Test
{
protected:
    void open (std::unique_ptr<VoiceProcessor> newProcessor = makeProcessor())
    {
        // The list and recorder hold references into the old processor, so they go before it is
        // replaced.
        list.reset();
        targetRecorder.reset();
        processor = std::move (newProcessor);
        targetRecorder = std::make_unique<uitest::GestureRecorder> (*processor->apvts.getParameter ("loudnessTarget"));
        list = std::make_unique<LoudnessUI::TargetList> (processor->apvts);
        list->setSize (132, 125);
    }

    uitest::Events& targetEvents() { return targetRecorder->events; }

    std::unique_ptr<VoiceProcessor> processor;
    std::unique_ptr<uitest::GestureRecorder> targetRecorder;
    std::unique_ptr<LoudnessUI::TargetList> list;
};
} // namespace

// Each case starts from a list over Podcast with the given ceiling, does what the user or the host
// does, and lets every posted update run before the ceiling's gestures are read.
TEST (LoudnessTargetList, AudiobookSetsTheCeilingToMinus3OnceAndOnlyWhenItIsNotAlready)
{
    struct Case
    {
        const char* what;
        int ceiling;
        std::function<void (VoiceProcessor&, LoudnessUI::TargetList&)> action;
        uitest::Events ceilingEvents;
        int finalCeiling;
    };

    const auto click = [] (int row) { return [row] (VoiceProcessor&, LoudnessUI::TargetList& l) { uitest::SyntheticMouse (l).click (rowCentre (row)); }; };
    const auto host = [] (int target) { return [target] (VoiceProcessor& p, LoudnessUI::TargetList&) { setPlain (p, "loudnessTarget", (float) target); }; };
    // Value 1 is the -3 dBTP ceiling choice.
    const uitest::Events once { "begin", "value 1", "end" };

    const Case cases[] {
        { "AUDIOBOOK clicked at -1", minus1, click (audiobook), once, minus3 },
        { "AUDIOBOOK clicked at -3", minus3, click (audiobook), {}, minus3 },
        { "the host chooses Audiobook", minus1, host (audiobook), once, minus3 },
        { "AUDIOBOOK clicked twice, the ceiling put back to -1 between",
          minus1,
          [] (VoiceProcessor& p, LoudnessUI::TargetList& l)
          {
              uitest::SyntheticMouse (l).click (rowCentre (audiobook));
              settle (p);
              setPlain (p, "loudnessCeiling", (float) minus1);
              // Audiobook is already selected, so this click makes no gesture, and the host's
              // value 0 (-1 dBTP) stands.
              uitest::SyntheticMouse (l).click (rowCentre (audiobook));
          },
          { "begin", "value 1", "end", "value 0" },
          minus1 },
        { "BROADCAST clicked", minus1, click (broadcast), {}, minus1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto processor = processorWith (podcast, c.ceiling);
        LoudnessUI::TargetList list (processor->apvts);
        list.setSize (132, 125);
        uitest::GestureRecorder recorder (*processor->apvts.getParameter ("loudnessCeiling"));

        c.action (*processor, list);
        // Lets every posted update run before the ceiling's gestures are read.
        settle (*processor);

        EXPECT_EQ (recorder.events, c.ceilingEvents);
        EXPECT_EQ (plainChoice (*processor, "loudnessCeiling"), c.finalCeiling);
    }
}

TEST_F (TargetListTest, OpeningOnAudiobookAtMinus1LeavesTheCeilingAlone)
{
    open (processorWith (audiobook, minus1));
    uitest::GestureRecorder recorder (*processor->apvts.getParameter ("loudnessCeiling"));
    // Settling here shows that building a list over Audiobook posts nothing that moves the
    // ceiling.
    settle (*processor);

    EXPECT_EQ (list->getSelected(), audiobook);
    EXPECT_TRUE (recorder.events.empty());
    EXPECT_EQ (plainChoice (*processor, "loudnessCeiling"), minus1);
}

// A host restores state on the message thread or on one of its own; from its own thread the list
// hears of the target change only after the restore has ended.
TEST_F (TargetListTest, RestoredAudiobookStateKeepsItsMinus1Ceiling)
{
    for (const auto onHostThread : { false, true })
    {
        SCOPED_TRACE (onHostThread ? "restored on a host thread" : "restored on the message thread");
        open (processorWith (podcast, minus1));
        uitest::GestureRecorder recorder (*processor->apvts.getParameter ("loudnessCeiling"));
        const auto blob = stateBlob (audiobook, minus1);
        const auto restore = [&] { processor->setStateInformation (blob.getData(), (int) blob.getSize()); };

        if (onHostThread)
            std::thread (restore).join();
        else
            restore();

        settle (*processor);

        EXPECT_EQ (list->getSelected(), audiobook);
        EXPECT_EQ (plainChoice (*processor, "loudnessCeiling"), minus1);
        EXPECT_TRUE (recorder.events.empty());

        // The rule still holds for the user's next choice.
        uitest::SyntheticMouse (*list).click (rowCentre (podcast));
        uitest::SyntheticMouse (*list).click (rowCentre (audiobook));
        settle (*processor);
        EXPECT_EQ (plainChoice (*processor, "loudnessCeiling"), minus3);
    }
}

TEST_F (TargetListTest, RowsSetTheTargetInOneGestureAndTheSelectedRowMakesNone)
{
    open();

    struct Case
    {
        juce::Point<float> at;
        uitest::Events events;
        int selected;
    };

    // With 5 rows in 125 pixels, y 124 is the CUSTOM row's last line and y 125 falls outside every
    // row. Clicking the row already selected sends nothing.
    const Case cases[] {
        { rowCentre (podcast), {}, podcast },
        { rowCentre (broadcast), { "begin", "value 2", "end" }, broadcast },
        { rowCentre (broadcast), {}, broadcast },
        { { 20.0f, 124.0f }, { "begin", "value 4", "end" }, custom }, // the CUSTOM row's last pixel line
        { { 20.0f, 125.0f }, {}, custom },                            // below the rows
    };

    for (const auto& c : cases)
    {
        targetEvents().clear();
        uitest::SyntheticMouse (*list).click (c.at);
        EXPECT_EQ (targetEvents(), c.events) << c.at.toString();
        EXPECT_EQ (list->getSelected(), c.selected) << c.at.toString();
    }
}

TEST_F (TargetListTest, TypedCustomValuesAreClampedAndSelectCustom)
{
    struct Case
    {
        const char* typed;
        float value;
        const char* shown;
        int target;
    };

    // Default custom value -18.0, target Podcast before each case.
    const Case cases[] {
        { "-40", -36.0f, "-36.0", custom },
        { "-3", -6.0f, "-6.0", custom },
        { "-24.5 LUFS", -24.5f, "-24.5", custom },
        { "abc", -18.0f, "-18.0", custom }, // the editor opening chose CUSTOM; the value stays
        { "", -18.0f, "-18.0", custom },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        open();
        uitest::GestureRecorder customEvents (*processor->apvts.getParameter ("loudnessCustom"));

        typeInto (list->customLabel, c.typed);

        EXPECT_FLOAT_EQ (processor->parameterValue ("loudnessCustom"), c.value);
        EXPECT_EQ (list->customLabel.getText(), c.shown);
        EXPECT_EQ (plainChoice (*processor, "loudnessTarget"), c.target);
        EXPECT_FLOAT_EQ (processor->getLoudnessTarget(), c.value);

        // Text that doesn't change the default -18 leaves loudnessCustom without any gesture.
        if (c.value == -18.0f)
            EXPECT_TRUE (customEvents.events.empty());
        else
            EXPECT_EQ (customEvents.events, (uitest::Events { "begin", "value " + juce::String (c.value).toStdString(), "end" }));
    }
}

TEST_F (TargetListTest, ClickingTheCustomNumberSelectsCustomAtOnce)
{
    open();
    // Opening the editor alone selects CUSTOM, before anything is typed.
    list->customLabel.showEditor();

    EXPECT_EQ (targetEvents(), (uitest::Events { "begin", "value 4", "end" }));
    EXPECT_EQ (list->getSelected(), custom);
    list->customLabel.hideEditor (true);
}

TEST_F (TargetListTest, CustomLabelFollowsTheParameterAndTheSelection)
{
    open();
    setPlain (*processor, "loudnessCustom", -24.0f);
    EXPECT_EQ (list->customLabel.getText(), "-24.0");
    // The number shows with one decimal, muted while CUSTOM is not the target.
    EXPECT_EQ (list->customLabel.findColour (juce::Label::textColourId), qvl::style::colours::muted);

    setPlain (*processor, "loudnessTarget", (float) custom);
    EXPECT_EQ (list->customLabel.findColour (juce::Label::textColourId), juce::Colour (0xFF17181B));
    EXPECT_EQ (list->customLabel.getBounds(), juce::Rectangle<int> (74, 103, 54, 19));
}

// The selected row's fill: the accent at alpha 0x38 over the list's own background.
TEST_F (TargetListTest, SelectedRowIsFilledInTheAccent)
{
    open();
    setPlain (*processor, "loudnessTarget", (float) broadcast);
    const auto image = uitest::render (*list, 132, 125);
    // Rendered on its own, the list paints no background, so the fill is the accent over
    // transparent black.
    const auto fill = juce::Colours::transparentBlack.overlaidWith (LoudnessUI::colour.withAlpha ((juce::uint8) 0x38));

    // y 62 is the centre of the BROADCAST row (2 x 25 + 12), while y 12 on the unselected Podcast
    // row must stay transparent.
    EXPECT_TRUE (uitest::hasColourAt (image, 6, 2 * 25 + 12, fill, 6));
    EXPECT_TRUE (uitest::hasColourAt (image, 6, 12, juce::Colours::transparentBlack, 1));
}
