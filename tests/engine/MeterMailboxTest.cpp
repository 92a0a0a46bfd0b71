/*
 * Checks the processor's meter mailbox. publishMeters folds each processed piece's peaks and
 * reductions into held maxima. takeMeterReadings copies those maxima, together with the loose
 * atomic levels and flags, into a MeterReadings value, after which the held peaks read 0. The
 * stage-view atomics and the analysis FIFOs fill only while stageViewOpen or editorOpen is set.
 * The last test drives processBlock, so the same paths run from real audio.
 */
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

namespace
{
// Sets the input, after-input and output peaks alike per channel, so any one of the three arrays
// shows whether a channel's value survived the folding.
VoiceProcessor::PieceMeters pieceWithPeaks (float left, float right)
{
    VoiceProcessor::PieceMeters piece;
    piece.inputPeak[0] = piece.afterInputPeak[0] = piece.outputPeak[0] = left;
    piece.inputPeak[1] = piece.afterInputPeak[1] = piece.outputPeak[1] = right;
    return piece;
}

// Channel 0 carries left at every sample and channel 1, if present, carries right; with one
// channel the right value is dropped, which the mono tests rely on.
juce::AudioBuffer<float> constantBlock (int numChannels, int numSamples, float left, float right)
{
    juce::AudioBuffer<float> block (numChannels, numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        block.setSample (0, i, left);
        if (numChannels > 1)
            block.setSample (1, i, right);
    }

    return block;
}
} // namespace

TEST (MeterMailbox, DefaultReadingsShowNoLevel)
{
    const VoiceProcessor::MeterReadings readings;

    for (int i = 0; i < 2; ++i)
        EXPECT_EQ (readings.inputPeak[i] + readings.afterInputPeak[i] + readings.outputPeak[i], 0.0f);

    for (const auto reduction : readings.gainReduction)
        EXPECT_EQ (reduction, 0.0f);

    EXPECT_EQ (readings.clarifyCut, 0.0f);
    // Decibel and LUFS levels start at -100, which the test treats as no level, while ceilingDb
    // starts at -1 like the first ceiling choice.
    for (const auto level : { readings.limiterOver, readings.shortTermLufs, readings.integratedLufs, readings.ridingLufs,
                              readings.truePeakDb, readings.checkRmsDb, readings.checkNoiseDb })
        EXPECT_EQ (level, -100.0f);

    EXPECT_EQ (readings.autoGainDb, 0.0f);
    EXPECT_EQ (readings.ceilingDb, -1.0f);
    EXPECT_EQ (readings.measuredSeconds, 0.0f);
    EXPECT_EQ (readings.checkSeconds, 0.0f);
    EXPECT_FALSE (readings.holding || readings.peaksAtCeiling || readings.recordingHold || readings.checkRunning);
}

TEST (MeterMailbox, PeakHoldsKeepTheLargestValueUntilTaken)
{
    const auto processor = makeProcessor();

    // Two pieces are published before one take, and each held field keeps the larger value:
    // channel 0 comes from the first piece (0.9 over 0.2), channel 1 from the second (0.6 over
    // 0.3), band 2 keeps 4 over 1, and band 4 takes 2 where the first piece had 0.
    auto piece = pieceWithPeaks (0.9f, 0.3f);
    piece.gainReduction[2] = 4.0f;
    piece.clarifyCut = 1.5f;
    processor->publishMeters (piece, 2);

    auto quieter = pieceWithPeaks (0.2f, 0.6f);
    quieter.gainReduction[2] = 1.0f;
    quieter.gainReduction[4] = 2.0f;
    processor->publishMeters (quieter, 2);

    const auto first = processor->takeMeterReadings();
    EXPECT_EQ (first.inputPeak[0], 0.9f);
    EXPECT_EQ (first.inputPeak[1], 0.6f);
    EXPECT_EQ (first.afterInputPeak[0], 0.9f);
    EXPECT_EQ (first.outputPeak[1], 0.6f);
    EXPECT_EQ (first.gainReduction[2], 4.0f);
    EXPECT_EQ (first.gainReduction[4], 2.0f);
    EXPECT_EQ (first.clarifyCut, 1.5f);

    // Nothing raised since: every peak-hold reads 0, the rest repeats.
    processor->shortTermLufs = -23.5f;
    processor->checkRunning = true;
    // Two takes in a row show that taking resets held peaks and reductions to 0, while levels and
    // flags set directly on the processor's atomics read the same each time.
    const auto a = processor->takeMeterReadings();
    const auto b = processor->takeMeterReadings();

    for (const auto* r : { &a, &b })
    {
        EXPECT_EQ (r->inputPeak[0] + r->inputPeak[1] + r->afterInputPeak[0] + r->afterInputPeak[1] + r->outputPeak[0] + r->outputPeak[1], 0.0f);
        EXPECT_EQ (r->gainReduction[2] + r->gainReduction[4] + r->clarifyCut, 0.0f);
        EXPECT_EQ (r->shortTermLufs, -23.5f);
        EXPECT_TRUE (r->checkRunning);
    }
}

TEST (MeterMailbox, ReadingsCopyThePublishedValues)
{
    const auto processor = makeProcessor();
    processor->limiterOver = 2.5f;
    processor->shortTermLufs = -17.0f;
    processor->integratedLufs = -18.0f;
    processor->ridingLufs = -19.0f;
    processor->autoGainDb = 3.0f;
    processor->truePeakDb = -1.2f;
    processor->holding = true;
    processor->peaksAtCeiling = true;
    processor->recordingHold = true;
    processor->measuredSeconds = 12.3f;
    processor->checkRmsDb = -20.0f;
    processor->checkNoiseDb = -65.0f;
    processor->checkSeconds = 4.0f;

    const auto r = processor->takeMeterReadings();
    EXPECT_EQ (r.limiterOver, 2.5f);
    EXPECT_EQ (r.shortTermLufs, -17.0f);
    EXPECT_EQ (r.integratedLufs, -18.0f);
    EXPECT_EQ (r.ridingLufs, -19.0f);
    EXPECT_EQ (r.autoGainDb, 3.0f);
    EXPECT_EQ (r.truePeakDb, -1.2f);
    EXPECT_TRUE (r.holding && r.peaksAtCeiling && r.recordingHold);
    EXPECT_EQ (r.measuredSeconds, 12.3f);
    EXPECT_EQ (r.checkRmsDb, -20.0f);
    EXPECT_EQ (r.checkNoiseDb, -65.0f);
    EXPECT_EQ (r.checkSeconds, 4.0f);
    // Taking copies the atomic without resetting it, unlike the held peaks.
    EXPECT_EQ (processor->limiterOver.load(), 2.5f);
}

TEST (MeterMailbox, CeilingFollowsTheParameterOrTheHeldValue)
{
    const auto processor = makeProcessor();
    EXPECT_EQ (processor->takeMeterReadings().ceilingDb, -1.0f);
    // Normalised 1 selects the second ceiling choice, -3 dBTP.
    processor->apvts.getParameter ("loudnessCeiling")->setValueNotifyingHost (1.0f);
    EXPECT_EQ (processor->takeMeterReadings().ceilingDb, -3.0f);

    EXPECT_EQ (makeProcessor (Builds::eq)->takeMeterReadings().ceilingDb, -1.0f);
}

TEST (MeterMailbox, MonoPiecesShowTheLeftPeakOnBothSides)
{
    const auto processor = makeProcessor();
    // With a channel count of 1 the right side mirrors the left, ignoring the 0 the piece carries
    // for channel 1.
    processor->publishMeters (pieceWithPeaks (0.5f, 0.0f), 1);
    const auto r = processor->takeMeterReadings();
    EXPECT_EQ (r.inputPeak[1], 0.5f);
    EXPECT_EQ (r.afterInputPeak[1], 0.5f);
    EXPECT_EQ (r.outputPeak[1], 0.5f);
}

TEST (MeterMailbox, StageViewReadingsMoveOnlyWhileItIsOpen)
{
    const auto processor = makeProcessor();
    auto piece = pieceWithPeaks (0.4f, 0.7f);
    piece.gainReduction[1] = 6.0f;
    piece.clarifyBandCuts[2] = 2.0f;

    // While stageViewOpen is false, publishing leaves every view atomic at 0.
    processor->publishMeters (piece, 2);
    EXPECT_EQ (processor->viewGainReduction[1].load(), 0.0f);
    EXPECT_EQ (processor->viewClarifyCut[2].load(), 0.0f);
    EXPECT_EQ (processor->viewInputPeak.load(), 0.0f);

    processor->stageViewOpen = true;
    processor->publishMeters (piece, 2);
    EXPECT_EQ (processor->viewGainReduction[1].load(), 6.0f);
    EXPECT_EQ (processor->viewClarifyCut[2].load(), 2.0f);
    // viewInputPeak holds one value for both channels: the larger of 0.4 and 0.7.
    EXPECT_EQ (processor->viewInputPeak.load(), 0.7f);
    EXPECT_EQ (processor->viewOutputPeak.load(), 0.7f);

    // The band cuts are overwritten, the rest raised.
    processor->publishMeters (pieceWithPeaks (0.1f, 0.1f), 2);
    EXPECT_EQ (processor->viewClarifyCut[2].load(), 0.0f);
    EXPECT_EQ (processor->viewInputPeak.load(), 0.7f);
}

TEST (MeterMailbox, ProcessingFeedsMetersAndRingsOnlyForOpenViews)
{
    // The 600-sample block is longer than the 256-sample block size given here; with the
    // reorderable stages switched off, output peaks equal input peaks.
    const auto processor = makeProcessor (Builds::application, 48000.0, 256);
    switchOff (*processor, reorderableStages);
    juce::MidiBuffer midi;

    auto block = constantBlock (2, 600, 0.8f, -0.2f);
    processor->processBlock (block, midi);

    auto readings = processor->takeMeterReadings();
    EXPECT_FLOAT_EQ (readings.inputPeak[0], 0.8f);
    // Peaks are absolute, so the right channel's -0.2 reads 0.2.
    EXPECT_FLOAT_EQ (readings.inputPeak[1], 0.2f);
    EXPECT_FLOAT_EQ (readings.outputPeak[0], 0.8f);

    // With both editor and stage view closed, no FIFO receives samples.
    for (auto* ring : { &processor->eqFifo, &processor->deEsserFifo, &processor->inputFifo, &processor->outputFifo })
        EXPECT_EQ (ring->getNumReady(), 0);

    processor->editorOpen = true;
    block = constantBlock (2, 600, 0.8f, -0.2f);
    processor->processBlock (block, midi);
    EXPECT_EQ (processor->eqFifo.getNumReady(), 600);
    EXPECT_EQ (processor->deEsserFifo.getNumReady(), 600);
    // inputFifo stays empty because it waits for stageViewOpen, not editorOpen.
    EXPECT_EQ (processor->inputFifo.getNumReady(), 0);

    float sample = 0.0f;
    processor->eqFifo.pull (&sample, 1);
    // The eq FIFO holds the mean of the two channels: (0.8 + -0.2) / 2 = 0.3.
    EXPECT_FLOAT_EQ (sample, 0.3f);

    processor->stageViewOpen = true;
    auto mono = constantBlock (1, 100, 0.5f, 0.0f);
    processor->processBlock (mono, midi);
    // Once the stage view opens, the input and output FIFOs take every sample of the mono block,
    // 100 each.
    EXPECT_EQ (processor->inputFifo.getNumReady(), 100);
    EXPECT_EQ (processor->outputFifo.getNumReady(), 100);

    readings = processor->takeMeterReadings();
    // The held right peak is 0.5 because the mono block's mirrored left beats the earlier stereo
    // block's 0.2.
    EXPECT_FLOAT_EQ (readings.inputPeak[1], 0.5f);
    EXPECT_FLOAT_EQ (processor->viewInputPeak.load(), 0.5f);
}
