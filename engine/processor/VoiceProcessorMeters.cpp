/*
 * Carries per-piece meter values from the audio thread to the editor through atomic peak-holds.
 * publishMeters folds each piece into holds that only rise, and takeMeterReadings swaps every hold
 * for 0, so each reading is the largest value since the previous take. The loudness readings are
 * not holds: publishLoudnessReadings stores them elsewhere, and they are only loaded here.
 */
#include "engine/processor/VoiceProcessor.h"

#include "engine/loudness/LoudnessTables.h"

namespace
{
// A peak-hold only ever rises on the audio thread; the reader's exchange with 0 starts it again.
void raise (std::atomic<float>& hold, float value) noexcept
{
    // The relaxed read skips the store whenever the hold already covers the value, which is the
    // common case.
    if (value > hold.load (std::memory_order_relaxed))
        hold.exchange (value);
}
} // namespace

void VoiceProcessor::publishMeters (const PieceMeters& piece, int numChannels) noexcept
{
    // A one-channel piece shows its left value on the right too.
    const auto right = numChannels > 1 ? 1 : 0;

    raise (inputPeak[0], piece.inputPeak[0]);
    raise (inputPeak[1], piece.inputPeak[right]);
    raise (afterInputPeak[0], piece.afterInputPeak[0]);
    raise (afterInputPeak[1], piece.afterInputPeak[right]);
    raise (outputPeak[0], piece.outputPeak[0]);
    raise (outputPeak[1], piece.outputPeak[right]);

    // All five stages are published whatever the order; the piece fills them by stage index.
    for (int stage = 0; stage < 5; ++stage)
        raise (gainReduction[stage], piece.gainReduction[stage]);

    raise (clarifyCut, piece.clarifyCut);

    // The stage view's extra holds are fed only while it is open.
    if (! stageViewOpen.load())
        return;

    for (int stage = 0; stage < 5; ++stage)
        raise (viewGainReduction[stage], piece.gainReduction[stage]);

    // The band cuts are copied rather than held, so the view shows the latest piece.
    for (int band = 0; band < 4; ++band)
        viewClarifyCut[band] = piece.clarifyBandCuts[band];

    // The view shows one peak per side: the louder channel.
    raise (viewInputPeak, juce::jmax (piece.inputPeak[0], piece.inputPeak[right]));
    raise (viewOutputPeak, juce::jmax (piece.outputPeak[0], piece.outputPeak[right]));
}

VoiceProcessor::MeterReadings VoiceProcessor::takeMeterReadings() noexcept
{
    MeterReadings readings;

    // Exchanging with 0 both reads a hold and starts it again for the next interval.
    readings.inputPeak[0] = inputPeak[0].exchange (0.0f);
    readings.afterInputPeak[0] = afterInputPeak[0].exchange (0.0f);
    readings.outputPeak[0] = outputPeak[0].exchange (0.0f);
    readings.inputPeak[1] = inputPeak[1].exchange (0.0f);
    readings.afterInputPeak[1] = afterInputPeak[1].exchange (0.0f);
    readings.outputPeak[1] = outputPeak[1].exchange (0.0f);

    for (int stage = 0; stage < 5; ++stage)
        readings.gainReduction[stage] = gainReduction[stage].exchange (0.0f);

    readings.clarifyCut = clarifyCut.exchange (0.0f);

    readings.limiterOver = limiterOver.load();
    readings.shortTermLufs = shortTermLufs.load();
    readings.integratedLufs = integratedLufs.load();
    readings.ridingLufs = ridingLufs.load();
    readings.autoGainDb = autoGainDb.load();
    readings.truePeakDb = truePeakDb.load();
    readings.holding = holding.load();
    readings.peaksAtCeiling = peaksAtCeiling.load();
    readings.recordingHold = recordingHold.load();
    readings.measuredSeconds = measuredSeconds.load();
    // Derived from the parameter on each take: a rounded value above 0 picks the second ceiling
    // entry.
    readings.ceilingDb = Loudness::ceilingLimits[juce::roundToInt (parameterValue ("loudnessCeiling")) > 0 ? 1 : 0];
    readings.checkRunning = checkRunning.load();
    readings.checkRmsDb = checkRmsDb.load();
    readings.checkNoiseDb = checkNoiseDb.load();
    readings.checkSeconds = checkSeconds.load();

    return readings;
}
