#include "support/MessageLoop.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

// Hosts choose programs from threads of their own (a VST3 host through its program parameter, an
// LV2 host by restoring a preset), while the plug-in's message thread is another. The choice waits
// for the message thread, which loads it and tells the host there.
namespace
{
template <typename Function>
void onHostThread (Function&& function)
{
    std::thread host (std::forward<Function> (function));
    host.join();
}

std::map<juce::String, float> valuesOf (VoiceProcessor& processor)
{
    std::map<juce::String, float> values;

    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values[ranged->getParameterID()] = ranged->getValue();

    return values;
}

// The values program index gives, loaded on the message thread of a processor of the same build.
std::map<juce::String, float> valuesOfProgram (const BuildConstants& build, int index)
{
    auto reference = makeProcessor (build);
    reference->setCurrentProgram (index);
    return valuesOf (*reference);
}

std::map<juce::String, float> valuesAfterRestoring (const BuildConstants& build, const juce::MemoryBlock& state)
{
    auto fresh = makeProcessor (build);
    fresh->setStateInformation (state.getData(), (int) state.getSize());
    return valuesOf (*fresh);
}

// What a host's wrapper hears, and on which thread.
struct HostSide : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { note(); ++parameterChanges; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        note();
        programChanges += details.programChanged ? 1 : 0;
    }

    void note() { offMessageThread += juce::MessageManager::getInstance()->isThisTheMessageThread() ? 0 : 1; }

    std::atomic<int> parameterChanges { 0 }, programChanges { 0 }, offMessageThread { 0 };
};

const BuildConstants& eqPlugin() { return Builds::eq; }
} // namespace

TEST (ProgramRequest, ChosenOffTheMessageThreadIsLoadedThereAndReportedMeanwhile)
{
    auto processor = makeProcessor (eqPlugin());
    HostSide host;
    processor->addListener (&host);
    const auto before = valuesOf (*processor);
    constexpr int program = 4;
    const auto expected = valuesOfProgram (eqPlugin(), program);
    ASSERT_NE (expected, before);

    int reportedThere = -1;
    onHostThread ([&]
    {
        processor->setCurrentProgram (program);
        reportedThere = processor->getCurrentProgram();
    });

    // Not loaded yet, but already the program the host sees as chosen, from any thread.
    EXPECT_EQ (valuesOf (*processor), before);
    EXPECT_EQ (reportedThere, program);
    EXPECT_EQ (processor->getCurrentProgram(), program);
    EXPECT_EQ (processor->pendingProgram(), program);
    EXPECT_EQ (host.parameterChanges.load(), 0);

    ASSERT_TRUE (waitUntil ([&] { return processor->pendingProgram() < 0; }));

    EXPECT_EQ (valuesOf (*processor), expected);
    EXPECT_EQ (processor->getCurrentProgram(), program);
    EXPECT_EQ ((int) processor->apvts.state.getProperty ("preset"), program);
    EXPECT_GT (host.parameterChanges.load(), 0);
    EXPECT_EQ (host.programChanges.load(), 1);
    EXPECT_EQ (host.offMessageThread.load(), 0);

    processor->removeListener (&host);
}

TEST (ProgramRequest, TheLastOfSeveralRequestsIsTheOneLoaded)
{
    auto processor = makeProcessor (eqPlugin());

    onHostThread ([&]
    {
        for (const auto program : { 3, 9, 1, 7 })
            processor->setCurrentProgram (program);
    });

    ASSERT_TRUE (waitUntil ([&] { return processor->pendingProgram() < 0; }));
    EXPECT_EQ (valuesOf (*processor), valuesOfProgram (eqPlugin(), 7));
    EXPECT_EQ (processor->getCurrentProgram(), 7);
}

TEST (ProgramRequest, AnIndexPastTheListIsReportedAsTheProgramItLoads)
{
    auto processor = makeProcessor (eqPlugin());
    const auto last = processor->getNumPrograms() - 1;

    onHostThread ([&] { processor->setCurrentProgram (last + 5); });
    EXPECT_EQ (processor->getCurrentProgram(), last);

    ASSERT_TRUE (waitUntil ([&] { return processor->pendingProgram() < 0; }));
    EXPECT_EQ (processor->getCurrentProgram(), last);
    EXPECT_EQ (valuesOf (*processor), valuesOfProgram (eqPlugin(), last));
}

// A host that saves its session straight after choosing a program saves that program.
TEST (ProgramRequest, AStateSavedBeforeTheLoadCarriesTheProgram)
{
    auto processor = makeProcessor (eqPlugin());
    processor->setOrder ({ 4, 3, 2, 1, 0 });
    constexpr int program = 6;

    juce::MemoryBlock saved;
    onHostThread ([&]
    {
        processor->setCurrentProgram (program);
        processor->getStateInformation (saved);
    });

    ASSERT_GE (processor->pendingProgram(), 0);

    auto restored = makeProcessor (eqPlugin());
    restored->setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (valuesOf (*restored), valuesOfProgram (eqPlugin(), program));
    EXPECT_EQ (restored->getCurrentProgram(), program);
    EXPECT_EQ (restored->getOrder(), VoiceProcessor::defaultOrder);

    // The same state as the one saved once the program is in.
    ASSERT_TRUE (waitUntil ([&] { return processor->pendingProgram() < 0; }));
    juce::MemoryBlock afterLoad;
    processor->getStateInformation (afterLoad);
    EXPECT_EQ (valuesAfterRestoring (eqPlugin(), afterLoad), valuesAfterRestoring (eqPlugin(), saved));
}

// Later wins: a state the host restores after choosing a program, or a program chosen on the
// message thread, withdraws the program still waiting.
TEST (ProgramRequest, ALaterRestoreOrChoiceWithdrawsTheWaitingProgram)
{
    auto source = makeProcessor (eqPlugin());
    source->setCurrentProgram (2);
    juce::MemoryBlock programTwo;
    source->getStateInformation (programTwo);

    struct Case
    {
        const char* label;
        std::function<void (VoiceProcessor&)> later;
        int expectedProgram;
    };

    const Case cases[] {
        { "a state restored on the host thread",
          [&] (VoiceProcessor& p) { onHostThread ([&] { p.setStateInformation (programTwo.getData(), (int) programTwo.getSize()); }); }, 2 },
        { "a program chosen on the message thread", [] (VoiceProcessor& p) { p.setCurrentProgram (5); }, 5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        auto processor = makeProcessor (eqPlugin());
        onHostThread ([&] { processor->setCurrentProgram (8); });
        c.later (*processor);

        EXPECT_EQ (processor->pendingProgram(), -1);
        EXPECT_EQ (processor->getCurrentProgram(), c.expectedProgram);

        // Past the message thread's next two looks for a request (its timer's interval is 20 ms).
        const TimerTicks looks (20);
        waitUntil ([&] { return looks.count >= 2; });
        EXPECT_EQ (processor->getCurrentProgram(), c.expectedProgram);
        EXPECT_EQ (valuesOf (*processor), valuesOfProgram (eqPlugin(), c.expectedProgram));
    }
}

// A host may tear its plug-in down on a thread of its own just as the message thread loads a
// program into it. Run under AddressSanitizer and ThreadSanitizer.
TEST (ProgramRequest, DestroyedOnAHostThreadWhileTheMessageThreadLoads)
{
    juce::Random random (11);

    for (int round = 0; round < 40; ++round)
    {
        auto processor = makeProcessor (eqPlugin());
        const auto waitMs = random.nextInt (30);
        std::atomic<bool> done { false };

        std::thread host ([&]
        {
            processor->setCurrentProgram (1 + round % 20);
            std::this_thread::sleep_for (std::chrono::milliseconds (waitMs));
            processor.reset();
            done = true;
        });

        // The message thread keeps running, as in a plug-in, so the load can be under way.
        EXPECT_TRUE (waitUntil ([&] { return done.load(); }));
        host.join();
    }
}

// Audio keeps running while a host thread chooses programs and the message thread loads them.
TEST (ProgramRequest, ProgramsChosenWhileAudioRunsAllArrive)
{
    auto processor = makeProcessor (eqPlugin(), 48000.0, 256);
    std::atomic<bool> running { true };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> block (2, 256);
        juce::MidiBuffer midi;
        juce::Random random (3);

        while (running.load())
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < 256; ++i)
                    block.setSample (channel, i, 0.2f * (random.nextFloat() - 0.5f));

            processor->processBlock (block, midi);
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    juce::Random random (4);
    std::map<int, std::map<juce::String, float>> expected;

    for (int round = 0; round < 30; ++round)
    {
        const auto program = random.nextInt (processor->getNumPrograms());

        if (expected.count (program) == 0)
            expected[program] = valuesOfProgram (eqPlugin(), program);

        onHostThread ([&] { processor->setCurrentProgram (program); });
        ASSERT_TRUE (waitUntil ([&] { return processor->pendingProgram() < 0; })) << "round " << round;
        EXPECT_EQ (valuesOf (*processor), expected[program]) << "round " << round;
        EXPECT_EQ (processor->getCurrentProgram(), program);
    }

    running = false;
    audio.join();
}

// The message thread also works for the processor on its own: the state's timer writes changed
// parameters into it, every 20 ms while they change, and whoever listens to the state hears of
// them there. A host may destroy the processor on a thread of its own while that message thread is
// busy with something else, the timer's turn then due: the turn must not run while the processor
// is being taken down. Run under AddressSanitizer.
TEST (ProgramRequest, DestroyedOnAHostThreadWhileTheStatesTimerIsDue)
{
    // A listener that takes its time, as an editor redrawing on each change may.
    struct StateListener : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override
        {
            ++heard;

            if (slow)
                std::this_thread::sleep_for (std::chrono::microseconds (200));
        }

        std::atomic<int> heard { 0 };
        bool slow = false;
    };

    juce::Random random (12);

    for (int round = 0; round < 5; ++round)
    {
        StateListener listener;
        auto processor = makeProcessor();
        const auto changeEveryParameter = [&]
        {
            for (auto* parameter : processor->getParameters())
                parameter->setValueNotifyingHost (random.nextFloat());
        };

        // Once the timer has written what changed, it turns every 20 ms.
        processor->apvts.state.addListener (&listener);
        changeEveryParameter();
        ASSERT_TRUE (waitUntil ([&] { return listener.heard > 0; }));
        listener.slow = true;

        std::atomic<bool> done { false };

        std::thread host ([&]
        {
            changeEveryParameter();
            // The message thread is busy for longer than the timer's interval.
            juce::MessageManager::callAsync ([] { std::this_thread::sleep_for (std::chrono::milliseconds (50)); });
            processor.reset();
            done = true;
        });

        EXPECT_TRUE (waitUntil ([&] { return done.load(); }));
        host.join();
    }
}

namespace
{
// A processor as JUCE's LV2 wrapper makes it.
std::unique_ptr<VoiceProcessor> makeLv2Processor (const BuildConstants& build)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    auto processor = makeProcessor (build);
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

// Runs the function on a host thread of its own while this, the message thread, keeps turning.
template <typename Function>
void onHostThreadWhileMessagesRun (Function&& function)
{
    std::atomic<bool> done { false };
    std::thread host ([&]
    {
        function();
        done = true;
    });

    EXPECT_TRUE (waitUntil ([&] { return done.load(); }, 10000));
    host.join();
}
} // namespace

// An LV2 host chooses a program by restoring a preset, on a thread that LV2 keeps apart from the
// audio and from the instance's destruction; JUCE's wrapper drops its parameter listener while
// destroying the instance, before the processor goes. The program is loaded within the host's
// call, and the wrapper hears every value there: nothing is left for the message thread to tell
// it later. What the editors read from the state changes only while the message thread is held.
TEST (ProgramRequest, AnLv2HostsChoiceIsLoadedAndHeardWithinItsCall)
{
    struct Wrapper : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override
        {
            (hostCallOver ? afterTheCall : withinTheCall) += 1;
        }

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        std::atomic<bool> hostCallOver { false };
        std::atomic<int> withinTheCall { 0 }, afterTheCall { 0 };
    };

    struct Editor : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override
        {
            if (property.toString() == "presetName")
                heldMessageThread = juce::MessageManager::getInstance()->currentThreadHasLockedMessageManager();
        }

        std::optional<bool> heldMessageThread;
    };

    auto processor = makeLv2Processor (eqPlugin());
    Wrapper wrapper;
    Editor editor;
    processor->addListener (&wrapper);
    processor->apvts.state.addListener (&editor);

    constexpr int program = 4;
    const auto expected = valuesOfProgram (eqPlugin(), program);
    ASSERT_NE (valuesOf (*processor), expected);

    onHostThreadWhileMessagesRun ([&]
    {
        processor->setCurrentProgram (program);
        wrapper.hostCallOver = true;
    });

    EXPECT_EQ (processor->pendingProgram(), -1);
    EXPECT_EQ (valuesOf (*processor), expected);
    EXPECT_EQ (processor->getCurrentProgram(), program);
    EXPECT_EQ ((int) processor->apvts.state.getProperty ("preset"), program);
    // Every value, changed by the program or not, for a host that knows none until told.
    EXPECT_GE (wrapper.withinTheCall.load(), (int) processor->getParameters().size());
    EXPECT_EQ (wrapper.afterTheCall.load(), 0);
    ASSERT_TRUE (editor.heldMessageThread.has_value());
    EXPECT_TRUE (*editor.heldMessageThread);

    processor->apvts.state.removeListener (&editor);
    processor->removeListener (&wrapper);
}

// JUCE's LV2 wrapper as the host destroys it: its listener dropped on the host's thread straight
// after a program was chosen, then the processor. The message thread must not be inside that
// listener then (in the wrapper, it would be running on freed memory). The listener takes its
// time, as the window for that is otherwise narrow. Run under AddressSanitizer too.
TEST (ProgramRequest, AnLv2WrapperDroppingItsListenerAfterAChoiceFindsItIdle)
{
    struct Wrapper : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override
        {
            ++inside;
            std::this_thread::sleep_for (std::chrono::microseconds (100));
            --inside;
        }

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        std::atomic<int> inside { 0 };
    };

    juce::Random random (13);

    for (int round = 0; round < 30; ++round)
    {
        auto processor = makeLv2Processor (eqPlugin());
        auto wrapper = std::make_unique<Wrapper>();
        processor->addListener (wrapper.get());
        const auto program = 1 + round % 20;
        const auto waitMs = random.nextInt (30);
        int insideWhenDropped = 0;

        onHostThreadWhileMessagesRun ([&]
        {
            processor->setCurrentProgram (program);
            std::this_thread::sleep_for (std::chrono::milliseconds (waitMs));
            processor->removeListener (wrapper.get());
            insideWhenDropped = wrapper->inside.load();

            // Only so that a failure here is reported rather than crashing.
            while (wrapper->inside.load() > 0)
                std::this_thread::yield();

            wrapper.reset();
            processor.reset();
        });

        EXPECT_EQ (insideWhenDropped, 0) << "round " << round << ", program " << program << ", " << waitMs << " ms";
    }
}
