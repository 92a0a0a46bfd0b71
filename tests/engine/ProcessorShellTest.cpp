/*
 * Checks the processor's answers to host questions: which bus layouts it accepts, its latency
 * before and after preparing, its MIDI and editor flags, and its program list for every build. It
 * also checks that forEachPiece hands long blocks over as pieces that share the block's memory.
 * Finally it checks that an unprepared or zero-sized processor passes audio through untouched.
 */
#include "support/TestProcessor.h"

#include "engine/processor/PieceSplitter.h"

#include <gtest/gtest.h>

TEST (ProcessorShell, BusCheckAcceptsMonoAndStereoWithNoFewerOutputs)
{
    using Set = juce::AudioChannelSet;
    // Judging by the table, a layout passes only when its input is mono or stereo and its output
    // has at least as many channels, so stereo to mono, surround and disabled buses are refused.
    struct Case { Set in, out; bool accepted; };
    const Case cases[] {
        { Set::mono(), Set::mono(), true },
        { Set::mono(), Set::stereo(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::stereo(), Set::create5point1(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::stereo(), Set::disabled(), false },
    };

    // One instance answers every row, so the result for one layout must not depend on the layouts
    // tried before it.
    const auto processor = makeProcessor();

    for (const auto& c : cases)
    {
        // Labels any failing expectation with the input and output descriptions, so the failing
        // row can be found.
        SCOPED_TRACE ((c.in.getDescription() + " -> " + c.out.getDescription()).toStdString());
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor->checkBusesLayoutSupported (layout), c.accepted);
    }
}

TEST (ProcessorShell, AnswersHostQuestions)
{
    // Built directly and never prepared, so these first answers come before any prepareToPlay
    // call.
    VoiceProcessor processor (Builds::application);

    // A host reads the latency before it prepares anything.
    EXPECT_EQ (processor.getLatencySamples(), 32);
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");

    // The look-ahead plus the input stage's oversampling.
    processor.prepareToPlay (48000.0, 512);
    // The prepared latency is 4 samples more than the unprepared 32.
    EXPECT_EQ (processor.getLatencySamples(), 36);
    EXPECT_EQ (processor.sampleRate, 48000.0);

    // Construction records no stage order; the first setOrder does.
    EXPECT_FALSE (processor.apvts.state.hasProperty ("stageOrder"));
    // The packed order is held in the atomic even though nothing was written to the state.
    EXPECT_EQ (processor.packedOrder.load(), 18056);
}

TEST (ProcessorShell, ProgramsOfferDefaultForEveryIndexOutsideTheList)
{
    for (const auto* build : allBuilds())
    {
        SCOPED_TRACE (build->pluginName);
        const auto processor = makeProcessor (*build);
        // Program 0 is Default, so with n presets the host sees n + 1 programs.
        const auto n = processor->presets.size();

        EXPECT_EQ (processor->getNumPrograms(), n + 1);
        EXPECT_EQ (processor->getProgramName (0), "Default");
        // Indexes below 0 or past the list fall back to the Default name instead of failing.
        EXPECT_EQ (processor->getProgramName (-1), "Default");
        EXPECT_EQ (processor->getProgramName (n + 1), "Default");
        EXPECT_EQ (processor->getCurrentProgram(), 0);

        // Renaming is ignored, so the name at 0 stays Default.
        processor->changeProgramName (0, "Renamed");
        EXPECT_EQ (processor->getProgramName (0), "Default");
    }
}

TEST (PieceSplitter, CutsLongBlocksIntoPreparedPiecesOnTheSameMemory)
{
    // Keeps each piece's channel pointers so the test can tell whether pieces point into the block
    // or into copies.
    struct Piece { const float* left; const float* right; int numSamples; };
    struct Case { int blockSize, pieceSize; std::vector<int> pieces; };
    // Worked case: a 1300-sample block cut at 512 gives 512, 512 and then 1300 - 1024 = 276.
    const Case cases[] {
        { 1300, 512, { 512, 512, 276 } },
        { 1024, 512, { 512, 512 } },
        { 512, 512, { 512 } },
        { 100, 512, { 100 } },
        { 1, 1, { 1 } },
        { 3, 1, { 1, 1, 1 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.blockSize);
        juce::AudioBuffer<float> block (2, c.blockSize);
        std::vector<Piece> seen;

        forEachPiece (block, c.pieceSize, [&] (juce::AudioBuffer<float>& piece)
        {
            seen.push_back ({ piece.getReadPointer (0), piece.getReadPointer (1), piece.getNumSamples() });
        });

        // ASSERT stops the case on a wrong count, before the loop can index past the end of
        // c.pieces.
        ASSERT_EQ (seen.size(), c.pieces.size());
        int start = 0;

        for (size_t i = 0; i < seen.size(); ++i)
        {
            EXPECT_EQ (seen[i].numSamples, c.pieces[i]);
            // start is the sum of the earlier pieces, so piece i must begin that many samples into
            // each channel of the block.
            EXPECT_EQ (seen[i].left, block.getReadPointer (0) + start);
            EXPECT_EQ (seen[i].right, block.getReadPointer (1) + start);
            start += c.pieces[i];
        }
    }
}

TEST (PieceSplitter, BlockThatFitsIsProcessedAsTheHostBufferItself)
{
    juce::AudioBuffer<float> block (2, 512);
    const juce::AudioBuffer<float>* handed = nullptr;
    forEachPiece (block, 512, [&] (juce::AudioBuffer<float>& piece) { handed = &piece; });
    // A block that already fits is passed on as the host's own buffer object, not a view of it.
    EXPECT_EQ (handed, &block);
}

TEST (ProcessorShell, UnpreparedOrZeroSizedProcessorLeavesAudioAlone)
{
    juce::AudioBuffer<float> block (2, 300);

    // The comma operator fills both channels with different constants on each pass.
    for (int i = 0; i < 300; ++i)
        block.setSample (0, i, 0.25f), block.setSample (1, i, -0.5f);

    const juce::AudioBuffer<float> original (block);
    juce::MidiBuffer midi;

    VoiceProcessor unprepared (Builds::application);
    unprepared.processBlock (block, midi);

    // Prepared at 48 kHz with a block size of 0.
    auto zeroSized = makeProcessor (Builds::application, 48000.0, 0);
    zeroSized->processBlock (block, midi);

    // Equality is exact, bit for bit, on both channels after both calls.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ (block.getSample (channel, i), original.getSample (channel, i));
}
