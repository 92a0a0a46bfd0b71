/*
 * These tests check the rule that moves "loudnessCeiling" to index 1 when "loudnessTarget" becomes
 * Audiobook, and the restore bookkeeping around that rule. Changing the target only posts a
 * request, so the ceiling changes only when handleUpdateNowIfNeeded runs, and it changes inside a
 * single begin/end gesture. A state restore keeps the ceiling it carries, drops any request still
 * pending, and marks the target as restored until the next target change from anywhere else. Each
 * test gets a fresh processor from the fixture.
 */
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// Records the parameter index of every gesture begin and end, in order, so a test can check how
// many gestures a move made and which parameter they were on; plain value changes are ignored.
struct GestureLog : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { begun.push_back (index); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ended.push_back (index); }
    std::vector<int> begun, ended;
};

class CeilingRule : public ::testing::Test
{
protected:
    void setChoice (const char* id, int index) { setPlain (*processor, id, (float) index); }

    // Reads the ceiling as a choice index, rounded to the nearest whole number.
    int ceiling() const { return juce::roundToInt (processor->parameterValue ("loudnessCeiling")); }

    // Delivers the posted update as the message thread would.
    void runMessageLoop() { processor->handleUpdateNowIfNeeded(); }

    // Builds the bytes of a saved state from a separate processor, so the processor under test
    // keeps no pending request of its own.
    juce::MemoryBlock stateWith (int target, int ceilingIndex)
    {
        const auto source = makeProcessor();
        setPlain (*source, "loudnessTarget", (float) target);
        setPlain (*source, "loudnessCeiling", (float) ceilingIndex);
        // Running the posted update here lets the rule act on the source processor first; with
        // target Audiobook it would move the ceiling to 1.
        source->handleUpdateNowIfNeeded();
        // Setting the ceiling again afterwards makes the saved state hold the requested index, for
        // example 0 with Audiobook, and not the index the rule chose.
        setPlain (*source, "loudnessCeiling", (float) ceilingIndex);
        juce::MemoryBlock blob;
        source->getStateInformation (blob);
        return blob;
    }

    std::unique_ptr<VoiceProcessor> processor = makeProcessor();
};

// Choice indices of "loudnessTarget" that these tests use.
constexpr int podcast = 0, broadcast = 2, audiobook = 3;
} // namespace

TEST_F (CeilingRule, SwitchingToAudiobookSetsMinus3OnceInOneGesture)
{
    GestureLog log;
    processor->addListener (&log);
    // Gesture logs hold parameter indices, so the ceiling's index is needed to compare them.
    const auto ceilingIndex = processor->apvts.getParameter ("loudnessCeiling")->getParameterIndex();

    setChoice ("loudnessTarget", audiobook);
    EXPECT_EQ (ceiling(), 0);   // nothing happens before the message thread runs the update
    runMessageLoop();

    EXPECT_EQ (ceiling(), 1);
    // Exactly one begin and one end, both on the ceiling: the move is a single gesture.
    EXPECT_EQ (log.begun, std::vector<int> { ceilingIndex });
    EXPECT_EQ (log.ended, std::vector<int> { ceilingIndex });

    // The user may put it back; it stays until the target leaves Audiobook and comes back.
    setChoice ("loudnessCeiling", 0);
    // The target already holds Audiobook, so nothing new is requested and the user's 0 survives
    // the update.
    setChoice ("loudnessTarget", audiobook);
    runMessageLoop();
    EXPECT_EQ (ceiling(), 0);

    setChoice ("loudnessTarget", broadcast);
    // Leaving for Broadcast and coming back posts the request again.
    setChoice ("loudnessTarget", audiobook);
    runMessageLoop();
    EXPECT_EQ (ceiling(), 1);
    processor->removeListener (&log);
}

TEST_F (CeilingRule, NoGestureWhenTheCeilingIsAlreadyMinus3)
{
    setChoice ("loudnessCeiling", 1);
    GestureLog log;
    processor->addListener (&log);
    setChoice ("loudnessTarget", audiobook);
    runMessageLoop();
    EXPECT_TRUE (log.begun.empty());
    processor->removeListener (&log);
}

TEST_F (CeilingRule, TargetThatLeftAudiobookBeforeTheUpdateChangesNothing)
{
    setChoice ("loudnessTarget", audiobook);
    setChoice ("loudnessTarget", podcast);
    // The update looks at the target as it is when it runs, not at the value that posted it.
    runMessageLoop();
    EXPECT_EQ (ceiling(), 0);
}

TEST_F (CeilingRule, RestoredStateKeepsItsOwnCeiling)
{
    const auto blob = stateWith (audiobook, 0);
    processor->setStateInformation (blob.getData(), (int) blob.getSize());
    runMessageLoop();

    EXPECT_EQ (juce::roundToInt (processor->parameterValue ("loudnessTarget")), audiobook);
    EXPECT_EQ (ceiling(), 0);
    // The audio-side copy of the target follows the restored value as well.
    EXPECT_EQ (processor->loudnessTargetIndex.load(), audiobook);
}

TEST_F (CeilingRule, RestoreCancelsARequestStillPending)
{
    setChoice ("loudnessTarget", audiobook);   // the update is posted but has not run
    const auto blob = stateWith (audiobook, 0);
    processor->setStateInformation (blob.getData(), (int) blob.getSize());
    runMessageLoop();
    EXPECT_EQ (ceiling(), 0);
}

// The EQ build has no ceiling rule, so a target change leaves the ceiling at 0, while the loudness
// build applies the rule as the application does.
TEST_F (CeilingRule, BuildsWithoutTheCeilingDoNothingAndTheLoudnessPluginApplies)
{
    const auto eq = makeProcessor (Builds::eq);
    eq->parameterChanged ("loudnessTarget", (float) audiobook);
    eq->handleUpdateNowIfNeeded();
    EXPECT_FLOAT_EQ (eq->parameterValue ("loudnessCeiling"), 0.0f);

    // Replaces the fixture's processor, so the helpers below act on the loudness build.
    processor = makeProcessor (Builds::loudness);
    setChoice ("loudnessTarget", audiobook);
    runMessageLoop();
    EXPECT_EQ (ceiling(), 1);
}

// An editor that hears of a target change after the restore has ended reads which restore made it.
TEST_F (CeilingRule, TheLatestTargetChangeTellsWhetherARestoreMadeIt)
{
    EXPECT_FALSE (processor->targetSetByRestore());
    const auto blob = stateWith (audiobook, 0);
    const auto before = processor->restoreCount.load();

    // The restore runs on another thread, and join makes its writes visible before the checks
    // below.
    std::thread ([&] { processor->setStateInformation (blob.getData(), (int) blob.getSize()); }).join();

    EXPECT_EQ (processor->restoreCount.load(), before + 1);
    // targetRestore holds the number of the restore that last set the target; it matches
    // restoreCount here.
    EXPECT_EQ (processor->targetRestore.load(), before + 1);
    EXPECT_TRUE (processor->targetSetByRestore());

    // The next change from anywhere else clears it; a restore that keeps the target leaves it alone.
    setChoice ("loudnessTarget", podcast);
    EXPECT_FALSE (processor->targetSetByRestore());

    const auto podcastBlob = stateWith (podcast, 0);
    // This restore leaves the target at Podcast, so it counts as a restore but does not mark the
    // target as restored.
    processor->setStateInformation (podcastBlob.getData(), (int) podcastBlob.getSize());
    EXPECT_EQ (processor->restoreCount.load(), before + 2);
    EXPECT_FALSE (processor->targetSetByRestore());

    // A rejected blob restores nothing.
    const char notState[] = "not a state";
    processor->setStateInformation (notState, (int) sizeof (notState));
    EXPECT_EQ (processor->restoreCount.load(), before + 2);
}
