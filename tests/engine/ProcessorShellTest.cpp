#include "support/TestProcessor.h"

#include "engine/processor/PieceSplitter.h"

#include <gtest/gtest.h>

TEST (ProcessorShell, BusCheckAcceptsMonoAndStereoWithNoFewerOutputs)
{
    using Set = juce::AudioChannelSet;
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

    const auto processor = makeProcessor();

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((c.in.getDescription() + " -> " + c.out.getDescription()).toStdString());
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor->checkBusesLayoutSupported (layout), c.accepted);
    }
}

TEST (ProcessorShell, AnswersHostQuestions)
{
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
    EXPECT_EQ (processor.getLatencySamples(), 36);
    EXPECT_EQ (processor.sampleRate, 48000.0);

    // Construction records no stage order; the first setOrder does.
    EXPECT_FALSE (processor.apvts.state.hasProperty ("stageOrder"));
    EXPECT_EQ (processor.packedOrder.load(), 18056);
}

TEST (ProcessorShell, ProgramsOfferDefaultForEveryIndexOutsideTheList)
{
    for (const auto* build : allBuilds())
    {
        SCOPED_TRACE (build->pluginName);
        const auto processor = makeProcessor (*build);
        const auto n = processor->presets.size();

        EXPECT_EQ (processor->getNumPrograms(), n + 1);
        EXPECT_EQ (processor->getProgramName (0), "Default");
        EXPECT_EQ (processor->getProgramName (-1), "Default");
        EXPECT_EQ (processor->getProgramName (n + 1), "Default");
        EXPECT_EQ (processor->getCurrentProgram(), 0);

        processor->changeProgramName (0, "Renamed");
        EXPECT_EQ (processor->getProgramName (0), "Default");
    }
}

TEST (ProcessorShell, LoadingDefaultResetsEveryParameterButBypass)
{
    const auto processor = makeProcessor();
    auto& apvts = processor->apvts;
    processor->setOrder ({ 4, 3, 2, 1, 0 });

    for (const auto* id : { "inputTrim", "eqMidGain", "loudnessTarget", "compressorOn", "bypass" })
        apvts.getParameter (id)->setValueNotifyingHost (0.8f);

    processor->setCurrentProgram (0);

    EXPECT_FLOAT_EQ (processor->parameterValue ("inputTrim"), 0.0f);
    EXPECT_FLOAT_EQ (processor->parameterValue ("eqMidGain"), 0.0f);
    EXPECT_FLOAT_EQ (processor->parameterValue ("loudnessTarget"), 0.0f);
    EXPECT_FLOAT_EQ (processor->parameterValue ("compressorOn"), 1.0f);
    EXPECT_FLOAT_EQ (processor->parameterValue ("bypass"), 1.0f);
    EXPECT_EQ ((int) apvts.state.getProperty ("preset"), 0);
    EXPECT_EQ (apvts.state.getProperty ("presetName").toString(), "Default");
    EXPECT_EQ (apvts.state.getProperty ("userPreset").toString(), "");
    EXPECT_EQ (processor->getOrder(), VoiceProcessor::defaultOrder);

    // Out of range indices clamp to the list.
    processor->setCurrentProgram (-5);
    EXPECT_EQ ((int) apvts.state.getProperty ("preset"), 0);
}

TEST (ProcessorShell, LoadingAProgramTouchesOnlyWhatDiffers)
{
    struct GestureCounter : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { ++changes; }
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
        int gestures = 0, changes = 0;
    };

    const auto processor = makeProcessor();
    processor->apvts.getParameter ("inputTrim")->setValueNotifyingHost (0.9f);

    GestureCounter counter;
    processor->addListener (&counter);
    processor->loadBuiltInPreset (0);
    EXPECT_EQ (counter.gestures, 1);
    EXPECT_EQ (counter.changes, 0);   // the order was already the default

    processor->loadBuiltInPreset (0);
    EXPECT_EQ (counter.gestures, 1);
    processor->removeListener (&counter);
}

TEST (PieceSplitter, CutsLongBlocksIntoPreparedPiecesOnTheSameMemory)
{
    struct Piece { const float* left; const float* right; int numSamples; };
    struct Case { int blockSize, pieceSize; std::vector<int> pieces; };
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

        ASSERT_EQ (seen.size(), c.pieces.size());
        int start = 0;

        for (size_t i = 0; i < seen.size(); ++i)
        {
            EXPECT_EQ (seen[i].numSamples, c.pieces[i]);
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
    EXPECT_EQ (handed, &block);
}

TEST (ProcessorShell, UnpreparedOrZeroSizedProcessorLeavesAudioAlone)
{
    juce::AudioBuffer<float> block (2, 300);

    for (int i = 0; i < 300; ++i)
        block.setSample (0, i, 0.25f), block.setSample (1, i, -0.5f);

    const juce::AudioBuffer<float> original (block);
    juce::MidiBuffer midi;

    VoiceProcessor unprepared (Builds::application);
    unprepared.processBlock (block, midi);

    auto zeroSized = makeProcessor (Builds::application, 48000.0, 0);
    zeroSized->processBlock (block, midi);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ (block.getSample (channel, i), original.getSample (channel, i));
}

// Whatever the host's block sizes, the output is the input delayed by exactly the reported latency.
TEST (ProcessorShell, OutputIsTheInputDelayedByTheReportedLatency)
{
    const auto processor = makeProcessor (Builds::application, 48000.0, 512);
    switchOffReorderableStages (*processor, 48000.0, 512);
    const auto latency = processor->getLatencySamples();
    juce::MidiBuffer midi;
    std::vector<float> inLeft, inRight, outLeft, outRight;

    for (const auto size : { 1, 511, 512, 513, 1300, 4096, 7 })
    {
        juce::AudioBuffer<float> block (2, size);

        for (int i = 0; i < size; ++i)
        {
            const auto t = (float) inLeft.size() + (float) i;
            // Below the input stage's rail knee, which every signal passes.
            block.setSample (0, i, 0.8f * std::sin (t * 0.01f));
            block.setSample (1, i, 0.8f * std::cos (t * 0.03f));
        }

        for (int i = 0; i < size; ++i)
            inLeft.push_back (block.getSample (0, i)), inRight.push_back (block.getSample (1, i));

        processor->processBlock (block, midi);

        for (int i = 0; i < size; ++i)
            outLeft.push_back (block.getSample (0, i)), outRight.push_back (block.getSample (1, i));
    }

    for (size_t i = 0; i < outLeft.size(); ++i)
    {
        const auto delayed = i >= (size_t) latency ? i - (size_t) latency : SIZE_MAX;
        ASSERT_EQ (outLeft[i], delayed == SIZE_MAX ? 0.0f : inLeft[delayed]) << i;
        ASSERT_EQ (outRight[i], delayed == SIZE_MAX ? 0.0f : inRight[delayed]) << i;
    }
}

TEST (ProcessorShell, MonoInputIsHeardOnBothOutputs)
{
    auto processor = std::make_unique<VoiceProcessor> (Builds::application);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    ASSERT_TRUE (processor->setBusesLayout (layout));
    switchOffReorderableStages (*processor, 48000.0, 256);

    juce::AudioBuffer<float> block (2, 256);
    block.clear();
    for (int i = 0; i < 256; ++i)
        block.setSample (0, i, 0.5f);

    juce::MidiBuffer midi;
    processor->processBlock (block, midi);

    for (int i = processor->getLatencySamples(); i < 256; ++i)
        ASSERT_EQ (block.getSample (1, i), 0.5f);
}

TEST (ProcessorShell, NonFiniteSamplesDoNotPoisonTheMeters)
{
    const auto processor = makeProcessor (Builds::application, 48000.0, 64);
    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    block.setSample (0, 3, std::numeric_limits<float>::quiet_NaN());
    block.setSample (1, 5, 0.25f);
    juce::MidiBuffer midi;
    processor->processBlock (block, midi);

    const auto readings = processor->takeMeterReadings();
    EXPECT_FALSE (std::isnan (readings.inputPeak[0]));
    EXPECT_FLOAT_EQ (readings.inputPeak[1], 0.25f);
}
