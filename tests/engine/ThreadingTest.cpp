/*
 * Runs one processor on two threads at once until both have done enough work. A spawned audio
 * thread feeds random noise through processBlock in a loop, checks that every output sample is
 * finite and counts blocks. Meanwhile the test's own thread does message-thread work on a schedule
 * keyed to the round number. When the rounds end, the running flag is cleared and the test joins
 * the audio thread.
 */
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// What a session does while audio runs: the message thread moves parameters, reorders stages,
// loads programs, saves and restores state, and an editor reads meters and drains the rings.
// Run under ThreadSanitizer this finds any unsynchronised data the two threads share.
TEST (Threading, MessageThreadWorkWhileAudioRuns)
{
    auto processor = makeProcessor (Builds::application, 48000.0, 256);
    setPlain (*processor, "loudnessOn", 1.0f);
    prepareAgain (*processor);
    processor->editorOpen = true;
    processor->stageViewOpen = true;

    // running is the only stop signal for the audio loop, and blocks is how the main loop learns
    // how far audio has got; both are atomics because both threads touch them.
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> block (2, 256);
        juce::MidiBuffer midi;
        juce::Random random (5);

        while (running.load())
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < 256; ++i)
                    block.setSample (channel, i, 0.3f * (random.nextFloat() - 0.5f));

            processor->processBlock (block, midi);

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < 256; ++i)
                    ASSERT_TRUE (std::isfinite (block.getSample (channel, i)));

            ++blocks;
        }
    });

    juce::Random random (6);
    // Sized to maxPull so that each pull can hand back as much as the fifo gives out in one call.
    std::vector<float> drain (pelk::AudioFifo::maxPull);
    juce::MemoryBlock state;

    // At least 200 rounds, and more after that until the audio thread has finished 50 blocks, so
    // the message-thread work really overlaps processing even if audio starts late.
    for (int round = 0; round < 200 || blocks.load() < 50; ++round)
    {
        auto& parameters = processor->getParameters();
        parameters[random.nextInt (parameters.size())]->setValueNotifyingHost (random.nextFloat());

        // The order alternates every ten rounds: reversed at rounds 0, 20, 40 and so on, default
        // at 10, 30, 50 and so on.
        if (round % 20 == 0)
            processor->setOrder ({ 4, 3, 2, 1, 0 });
        else if (round % 20 == 10)
            processor->setOrder (VoiceProcessor::defaultOrder);

        // 1 + nextInt (n - 1) picks from program 1 to n - 1, never 0; with 5 programs, rounds 25,
        // 75, 125 and so on load one of 1 to 4.
        if (round % 50 == 25)
            processor->setCurrentProgram (1 + random.nextInt (processor->getNumPrograms() - 1));

        if (round % 40 == 0)
        {
            // A save and restore of the same state every 40 rounds, with audio still running.
            processor->getStateInformation (state);
            processor->setStateInformation (state.getData(), (int) state.getSize());
        }

        if (round % 30 == 15)
        {
            processor->resetIntegrated = true;
            processor->resetCheck = true;
            processor->checkRunning = ! processor->checkRunning.load();
        }

        const auto readings = processor->takeMeterReadings();
        EXPECT_TRUE (std::isfinite (readings.outputPeak[0]));

        // Each ring is pulled until it returns nothing, as an editor empties it.
        for (auto* ring : { &processor->eqFifo, &processor->deEsserFifo, &processor->inputFifo, &processor->outputFifo })
            while (ring->pull (drain.data(), (int) drain.size()) > 0) {}

        processor->handleUpdateNowIfNeeded();
        std::this_thread::yield();
    }

    running = false;
    audio.join();
}
