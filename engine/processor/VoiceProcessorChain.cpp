/*
 * Runs one processor's signal chain over each piece of audio. processPiece zeroes non-finite
 * samples, reads the parameters into stage settings and ramp targets, then runs the input stage
 * (trim, clarify, colour) or a delay as long as that stage's latency. It then runs five stages in
 * a packed order and finally an output section with listen, phase align, level, loudness stage and
 * bypass crossfade against a delayed dry copy. Settled switches take block-wise routes; moving
 * ramps or a new stage order take pair-by-pair routes. A new order fades the output to zero
 * through orderFade, is swapped in at silence, then fades back up.
 */
#include "engine/processor/VoiceProcessor.h"

#include "engine/parameters/ChainParameters.h"
#include "engine/processor/NonFinite.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace
{
// Ramp time for every on/off switch, handed to reset() in prepareToPlay together with the sample
// rate.
constexpr double switchSeconds = 0.02;
constexpr double gainSeconds = 0.05;
// Length of each half of the order change fade: fadeStep is 1 / (0.008 * sampleRate), so at 48 kHz
// the fade down takes 384 samples and the fade back up another 384.
constexpr double orderFadeSeconds = 0.008;
// Frequency for the coefficients of both phase align all-pass cells.
constexpr double phaseAlignFrequency = 724.0;

float switchTarget (float value) noexcept
{
    // Anything above 0.5 is on; exactly 0.5 counts as off, so a ramp target is always exactly 0 or
    // 1.
    return value > 0.5f ? 1.0f : 0.0f;
}

float decibelsToGain (float decibels) noexcept
{
    // 10^(dB / 20): 0 dB gives exactly 1, which the checks against 1.0f rely on; -6 dB gives about
    // 0.501.
    return std::pow (10.0f, decibels * 0.05f);
}

// The bypass crossfade towards the delayed dry pair. Settled, the dry pair is passed exactly: the
// crossfade formula would round it.
inline void crossfadeToDry (float& left, float& right, const std::array<float, 2>& dry, float bypass) noexcept
{
    if (bypass < 1.0f)
    {
        left += (dry[0] - left) * bypass;
        right += (dry[1] - right) * bypass;
    }
    else
    {
        left = dry[0];
        right = dry[1];
    }
}

// Whether there are no settings handed on yet or any differs from those last handed on, bit for
// bit; keeps the new ones if so.
template <size_t size>
bool settingsMoved (std::optional<std::array<float, size>>& last, const std::array<float, size>& settings) noexcept
{
    // Compared as raw bytes, so 0.0 and -0.0 count as a move, while a NaN with unchanged bits does
    // not.
    if (last.has_value() && std::memcmp (last->data(), settings.data(), sizeof (float) * size) == 0)
        return false;

    last = settings;
    return true;
}

bool isSettledOff (const VoiceProcessor::LinearRamp& ramp) noexcept
{
    // True only when the ramp is at rest and its target is at or below zero, so a ramp still
    // fading out counts as on.
    return ! ramp.isSmoothing() && ramp.getTargetValue() <= 0.0f;
}

std::array<int, 5> unpackOrder (int word) noexcept
{
    // Five 3-bit fields, slot 0 in the lowest bits; the order 0,1,2,3,4 packs to 18056. A field
    // can hold 0 to 7, so every reader clamps it to 0..4.
    return { word & 7, (word >> 3) & 7, (word >> 6) & 7, (word >> 9) & 7, (word >> 12) & 7 };
}

// A NaN or infinity from the host would stay in every filter and detector state for good.
void replaceNonFinite (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    // Only the channels that will be processed are cleaned.
    for (int channel = 0; channel < numChannels; ++channel)
        Voice::zeroNonFinite (buffer.getWritePointer (channel), numSamples);
}
} // namespace

void VoiceProcessor::resolveChainParameters()
{
    // Rebuilt from scratch, one entry per id in ChainParameter::ids order, so calling it twice
    // adds no duplicates.
    chainParameters.clear();

    for (const auto* id : ChainParameter::ids)
        chainParameters.push_back (parameterSource (id));
}

void VoiceProcessor::prepareToPlay (double newSampleRate, int samplesPerBlock)
{
    // At least 1, so the scratch rows and preStageBuffer never get zero length even when the host
    // prepares for 0.
    const auto pieceCapacity = juce::jmax (1, samplesPerBlock);
    sampleRate = newSampleRate;

    colour.prepare (sampleRate, pieceCapacity);
    clarify.prepare (sampleRate);
    // The colour stage's latency, kept within 0..16 samples, becomes the length of the delay that
    // stands in for the input stage when it is off.
    const auto inputLatency = juce::jlimit (0, 16, colour.latencyInSamples());

    deEsser.prepare (sampleRate);
    expander.prepare (sampleRate);
    compressor.prepare (sampleRate);
    // Prepared afresh, they are handed their settings again, whatever they were.
    expanderSettings.reset();
    compressorSettings.reset();
    eq.prepare (sampleRate);
    limiter.prepare (sampleRate);

    // Both cells get fresh coefficients for the new rate and lose any old state.
    for (auto& cell : phaseAlignFilter)
    {
        cell.setCoefficients (phaseAlignFrequency, sampleRate, 1.0f);
        cell.clear();
    }

    // Marks the all-pass cells as empty so the output section does not clear them again until
    // phase align has run.
    phaseAlignClear = true;

    prepareLoudness (pieceCapacity);

    // Holds the dry side of the input stage crossfade, delayed like the stage.
    preStageBuffer.setSize (2, pieceCapacity, false, false, true);
    // The piece size is what was prepared: a host that prepares for 0 gets nothing processed.
    dryBuffer.setSize (2, juce::jmax (0, samplesPerBlock), false, false, true);

    // The dry copy must be as late as the whole wet path, input latency plus the loudness
    // look-ahead, so that bypass crossfades aligned frames; with a colour latency of 4 the delay
    // is 4 + lookAhead.
    dryDelayLength = inputLatency + Voice::LoudnessStage::lookAhead;
    dryDelay.setLength (dryDelayLength);
    inputDelay.setLength (inputLatency);

    // The same total is reported to the host.
    setLatencySamples (dryDelayLength);

    // Scratch rows for the de-esser band pair, the mono second channel and the per-sample fades,
    // cleared on resize.
    chainScratch.setSize (scratchRows, pieceCapacity, false, true, true);
    eqCapture.assign ((size_t) pieceCapacity, 0.0f);
    deEsserCapture.assign ((size_t) pieceCapacity, 0.0f);

    // The stored order is taken at once with the fade fully open, so playback starts with no order
    // change fade.
    const auto order = unpackOrder (packedOrder.load());
    std::copy (order.begin(), order.end(), orderInUse);
    orderFade = 1.0f;

    for (auto* ramp : { &loudnessOnRamp, &inputOnRamp, &outputOnRamp, &listenRamp, &phaseAlignRamp, &bypassRamp })
        ramp->reset (sampleRate, switchSeconds);

    for (auto& ramp : stageOnRamp)
        ramp.reset (sampleRate, switchSeconds);

    trimGain.reset (sampleRate, gainSeconds);
    outputGain.reset (sampleRate, gainSeconds);

    // Sets every ramp target from the current parameters; the loops below then snap each ramp onto
    // its target, so the first piece starts settled instead of fading in.
    updateStageSettings();

    for (auto* ramp : { &inputOnRamp, &outputOnRamp, &listenRamp, &phaseAlignRamp, &loudnessOnRamp, &bypassRamp })
        ramp->setCurrentAndTargetValue (ramp->getTargetValue());

    // The loudness ramps and gain are settled the same way, with updateLoudness between them.
    settleLoudnessRamps();
    updateLoudness();
    settleLoudnessGain();

    for (auto& ramp : stageOnRamp)
        ramp.setCurrentAndTargetValue (ramp.getTargetValue());

    trimGain.setCurrentAndTargetValue (trimGain.getTargetValue());
    outputGain.setCurrentAndTargetValue (outputGain.getTargetValue());

    // Colour gets its parameters before settle() so it settles on the current values.
    colour.setParameters (juce::roundToInt (chainValue (ChainParameter::inputColour)), chainValue (ChainParameter::inputDrive));
    colour.settle();

    // With every flag false, activateStage and processPiece reset each stage the first time it is
    // used after prepare.
    std::fill (std::begin (stageActive), std::end (stageActive), false);
    inputActive = false;

    // JUCE's LV2 wrapper prepares the processor once, as soon as it listens to the parameters: its
    // host hears every value with the first block.
    if (hostLearnsValuesFromChanges())
        announceParameterValues();
}

void VoiceProcessor::updateStageSettings() noexcept
{
    // A stage's own parameters are handed on only when its readers.stages flag is set; the on/off
    // targets below are set regardless.
    if (readers.stages[deEsserStage])
        deEsser.setParameters (chainValue (ChainParameter::deEsserFrequency), chainValue (ChainParameter::deEsserThreshold));

    // Both take the same five values again to the same state (the compressor's make-up ramp keeps
    // an unchanged target), so they are only handed values that moved.
    if (readers.stages[expanderStage])
    {
        // The five values in the order the stage's setParameters takes them: threshold, ratio,
        // attack, release, then range.
        const DynamicsSettings settings { chainValue (ChainParameter::expanderThreshold),
                                          chainValue (ChainParameter::expanderRatio),
                                          chainValue (ChainParameter::expanderAttack),
                                          chainValue (ChainParameter::expanderRelease),
                                          chainValue (ChainParameter::expanderRange) };

        if (settingsMoved (expanderSettings, settings))
            expander.setParameters (settings[0], settings[1], settings[2], settings[3], settings[4]);
    }

    if (readers.stages[compressorStage])
    {
        // Same layout as the expander, with make-up as the fifth value.
        const DynamicsSettings settings { chainValue (ChainParameter::compressorThreshold),
                                          chainValue (ChainParameter::compressorRatio),
                                          chainValue (ChainParameter::compressorAttack),
                                          chainValue (ChainParameter::compressorRelease),
                                          chainValue (ChainParameter::compressorMakeup) };

        if (settingsMoved (compressorSettings, settings))
            compressor.setParameters (settings[0], settings[1], settings[2], settings[3], settings[4]);
    }

    if (readers.stages[eqStage])
    {
        Voice::Equaliser::Settings eqSettings;

        // Three parametric bands, each with frequency, bandwidth and gain in dB.
        for (int band = 0; band < 3; ++band)
        {
            eqSettings.bands[band].frequency = chainValue (ChainParameter::eqFrequency[band]);
            eqSettings.bands[band].bandwidth = chainValue (ChainParameter::eqBandwidth[band]);
            eqSettings.bands[band].gainDb = chainValue (ChainParameter::eqGain[band]);
        }

        // The high pass switch uses the same 0.5 threshold as switchTarget.
        eqSettings.highPass = chainValue (ChainParameter::eqHighPass) > 0.5f;
        eqSettings.highPassFrequency = chainValue (ChainParameter::eqHighPassFrequency);
        eq.setParameters (eqSettings);
    }

    if (readers.stages[limiterStage])
        limiter.setParameters (chainValue (ChainParameter::limiterThreshold),
                           chainValue (ChainParameter::limiterKnee),
                           chainValue (ChainParameter::limiterRatio),
                           chainValue (ChainParameter::limiterRelease));

    const auto deEsserOn = switchTarget (chainValue (ChainParameter::deEsserOn));
    stageOnRamp[deEsserStage].setTargetValue (deEsserOn);
    stageOnRamp[expanderStage].setTargetValue (switchTarget (chainValue (ChainParameter::expanderOn)));
    stageOnRamp[compressorStage].setTargetValue (switchTarget (chainValue (ChainParameter::compressorOn)));
    stageOnRamp[eqStage].setTargetValue (switchTarget (chainValue (ChainParameter::eqOn)));
    stageOnRamp[limiterStage].setTargetValue (switchTarget (chainValue (ChainParameter::limiterOn)));
    inputOnRamp.setTargetValue (switchTarget (chainValue (ChainParameter::inputOn)));
    outputOnRamp.setTargetValue (switchTarget (chainValue (ChainParameter::outputOn)));

    const auto listen = switchTarget (chainValue (ChainParameter::deEsserListen));
    // The listen target follows the de-esser switch only while listen is on: with listen on and
    // the de-esser off it is 0, and it is always 0 with listen off.
    listenRamp.setTargetValue (listen > 0.0f ? switchTarget (chainValue (ChainParameter::deEsserOn)) : 0.0f);
    phaseAlignRamp.setTargetValue (switchTarget (chainValue (ChainParameter::outputPhaseAlign)));
    loudnessOnRamp.setTargetValue (switchTarget (chainValue (ChainParameter::loudnessOn)));
    // A host bypass forces full bypass whatever the bypass parameter says.
    bypassRamp.setTargetValue (hostBypassed ? 1.0f : switchTarget (chainValue (ChainParameter::bypass)));
    // Trim and output level arrive in dB and are turned into linear gain targets here.
    trimGain.setTargetValue (decibelsToGain (chainValue (ChainParameter::inputTrim)));
    outputGain.setTargetValue (decibelsToGain (chainValue (ChainParameter::outputLevel)));
}

void VoiceProcessor::delayLikeInputStage (juce::AudioBuffer<float>& piece, int numChannels, int numSamples) noexcept
{
    // Stereo pieces go through the delay as a block; a mono piece is pushed frame by frame with
    // its one channel as both sides, and only the left output is kept.
    auto* left = piece.getWritePointer (0);
    auto* right = numChannels > 1 ? piece.getWritePointer (1) : nullptr;

    if (right != nullptr)
    {
        inputDelay.process (left, right, numSamples);
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const auto delayed = inputDelay.push (left[i], right != nullptr ? right[i] : left[i]);
        left[i] = delayed[0];

        if (right != nullptr)
            right[i] = delayed[1];
    }
}

void VoiceProcessor::runInputStage (juce::AudioBuffer<float>& piece, int numChannels, int numSamples) noexcept
{
    // While trim is moving, each frame gets its own gain; once settled, one applyGain per channel
    // does it, and at exactly 1 (0 dB) the samples are left alone.
    if (trimGain.isSmoothing())
    {
        auto* left = piece.getWritePointer (0);
        auto* right = numChannels > 1 ? piece.getWritePointer (1) : nullptr;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto gain = trimGain.getNextValue();
            left[i] *= gain;

            if (right != nullptr)
                right[i] *= gain;
        }
    }
    else if (trimGain.getTargetValue() != 1.0f)
    {
        for (int channel = 0; channel < numChannels; ++channel)
            piece.applyGain (channel, 0, numSamples, trimGain.getTargetValue());
    }

    // Clarify and colour read their parameters on every piece, so a change takes effect from the
    // next piece onwards.
    clarify.setAmount (chainValue (ChainParameter::inputClarify));
    clarify.process (piece, numChannels, numSamples);
    colour.setParameters (juce::roundToInt (chainValue (ChainParameter::inputColour)), chainValue (ChainParameter::inputDrive));
    colour.process (piece, numChannels, numSamples);
}

bool VoiceProcessor::stagesSettled() const noexcept
{
    auto seen = 0;

    // Each slot sets the bit of its clamped stage. Five slots can only fill bits 0..4 (31) when
    // every stage appears once; the order 0,1,1,3,4 gives 27 and fails.
    for (int slot = 0; slot < 5; ++slot)
        seen |= 1 << juce::jlimit (0, 4, orderInUse[slot]);

    // A stage in two slots would see its samples interleaved pair by pair, not piece by piece.
    if (seen != 31)
        return false;

    // Every stage must also be at rest fully on (exactly 1) or off; anything in between needs the
    // pair-by-pair mix.
    for (const auto& ramp : stageOnRamp)
        if (ramp.isSmoothing() || ! (ramp.getTargetValue() <= 0.0f || ramp.getTargetValue() == 1.0f))
            return false;

    return true;
}

void VoiceProcessor::runStagesInBlocks (float* left, float* right, int numSamples, PieceMeters& meters) noexcept
{
    auto* bandLeft = chainScratch.getWritePointer (bandLeftRow);
    auto* bandRight = chainScratch.getWritePointer (bandRightRow);
    // The listen mix in the output section reads the band rows whenever listen is on or moving, so
    // they must hold defined values.
    const auto listening = listenRamp.isSmoothing() || listenRamp.getTargetValue() > 0.0f;

    for (int slot = 0; slot < 5; ++slot)
    {
        const auto stage = juce::jlimit (0, 4, orderInUse[slot]);

        // The de-esser capture is the mono mix of what enters the de-esser, taken before it runs.
        if (stage == deEsserStage && captureDeEsser)
            for (int i = 0; i < numSamples; ++i)
                deEsserCapture[(size_t) i] = 0.5f * (left[i] + right[i]);

        // Only the target is checked: stagesSettled has already ensured no on-ramp is moving in
        // this route.
        if (stageOnRamp[stage].getTargetValue() <= 0.0f)
        {
            stageActive[stage] = false;

            // The listen switch hears silence from a de-esser that is off.
            if (stage == deEsserStage && listening)
            {
                std::fill (bandLeft, bandLeft + numSamples, 0.0f);
                std::fill (bandRight, bandRight + numSamples, 0.0f);
            }
        }
        else
        {
            // A stage that was off is reset before its first block, and the piece is marked as
            // changed.
            activateStage (stage);
            pieceUntouched = false;

            auto reduction = 0.0f;

            switch (stage)
            {
                case deEsserStage:    reduction = deEsser.processBlock (left, right, bandLeft, bandRight, numSamples); break;
                case expanderStage:   reduction = expander.processBlock (left, right, numSamples); break;
                case compressorStage: reduction = compressor.processBlock (left, right, numSamples); break;
                case eqStage:         eq.processBlock (left, right, numSamples); break;
                case limiterStage:    reduction = limiter.processBlock (left, right, numSamples); break;
                default: break;
            }

            // Each stage's meter keeps the largest reduction of any piece folded into these
            // meters.
            meters.gainReduction[stage] = juce::jmax (meters.gainReduction[stage], reduction);
        }

        // The EQ capture is taken after the EQ has run, or at that point in the order if it is
        // off.
        if (stage == eqStage && captureEq)
            for (int i = 0; i < numSamples; ++i)
                eqCapture[(size_t) i] = 0.5f * (left[i] + right[i]);
    }
}

void VoiceProcessor::activateStage (int stage) noexcept
{
    // Already running: its state carries on untouched.
    if (stageActive[stage])
        return;

    // A stage coming back starts from rest, not from the state it was left in.
    switch (stage)
    {
        case deEsserStage:    deEsser.reset(); break;
        case expanderStage:   expander.reset(); break;
        case compressorStage: compressor.reset(); break;
        case eqStage:         eq.reset(); break;
        case limiterStage:    limiter.reset(); break;
        default: break;
    }

    stageActive[stage] = true;
}

void VoiceProcessor::runStagesPairByPair (float* left, float* right, float* fades, int numSamples,
                                          const std::array<int, 5>& newOrder, PieceMeters& meters) noexcept
{
    // Compared with the order in use, not the previous piece's, so a change still fading carries
    // on across pieces.
    auto orderChanging = ! std::equal (newOrder.begin(), newOrder.end(), orderInUse);
    const auto fadeStep = (float) (1.0 / (orderFadeSeconds * sampleRate));
    auto* bandLeft = chainScratch.getWritePointer (bandLeftRow);
    auto* bandRight = chainScratch.getWritePointer (bandRightRow);

    for (int i = 0; i < numSamples; ++i)
    {
        float x[2] { left[i], right[i] };

        if (orderChanging)
        {
            // The fade falls by fadeStep each frame; the order is swapped only once it reaches
            // zero, and from the next frame it rises again to 1.
            orderFade = juce::jmax (0.0f, orderFade - fadeStep);

            if (orderFade <= 0.0f)
            {
                std::copy (newOrder.begin(), newOrder.end(), orderInUse);
                orderChanging = false;
            }
        }
        else
        {
            orderFade = juce::jmin (1.0f, orderFade + fadeStep);
        }

        // The per-frame fade is kept for the output section, which multiplies it into the gain.
        fades[i] = orderFade;
        // Cleared each frame; only a running de-esser writes it, so an off de-esser leaves silence
        // in the band rows.
        float band[2] { 0.0f, 0.0f };

        for (int slot = 0; slot < 5; ++slot)
        {
            const auto stage = juce::jlimit (0, 4, orderInUse[slot]);
            auto& onRamp = stageOnRamp[stage];
            // Read before getNextValue, so a ramp that reaches 0 on this frame still runs the
            // stage once more.
            const auto moving = onRamp.isSmoothing();
            const auto r = onRamp.getNextValue();

            if (stage == deEsserStage && captureDeEsser)
                deEsserCapture[(size_t) i] = 0.5f * (x[0] + x[1]);

            if (! moving && r <= 0.0f)
            {
                stageActive[stage] = false;
            }
            else
            {
                activateStage (stage);

                // The stage writes into a copy, which is then mixed with its input by the ramp
                // value; at r = 1 the wet frame is taken exactly, with no rounding from the mix.
                float y[2] { x[0], x[1] };
                auto reduction = 0.0f;

                switch (stage)
                {
                    case deEsserStage:    reduction = deEsser.process (y[0], y[1], band[0], band[1]); break;
                    case expanderStage:   reduction = expander.process (y[0], y[1]); break;
                    case compressorStage: reduction = compressor.process (y[0], y[1]); break;
                    case eqStage:         eq.process (y[0], y[1]); break;
                    case limiterStage:    reduction = limiter.process (y[0], y[1]); break;
                    default: break;
                }

                if (r < 1.0f)
                {
                    x[0] += (y[0] - x[0]) * r;
                    x[1] += (y[1] - x[1]) * r;
                }
                else
                {
                    x[0] = y[0];
                    x[1] = y[1];
                }

                // Reduction is scaled by the ramp: 6 dB at r = 0.5 shows as 3.
                meters.gainReduction[stage] = juce::jmax (meters.gainReduction[stage], r * reduction);
            }

            if (stage == eqStage && captureEq)
                eqCapture[(size_t) i] = 0.5f * (x[0] + x[1]);
        }

        left[i] = x[0];
        right[i] = x[1];
        // The band pair is stored per frame for the listen mix in the output section.
        bandLeft[i] = band[0];
        bandRight[i] = band[1];
    }
}

void VoiceProcessor::runSettledOutputSection (float* left, float* right, const float* fades, int numSamples, bool stereo) noexcept
{
    // Every output ramp stands still, so listen and phase align, which do not depend on the
    // loudness stage, run over the piece first, and the level's share of the gain is one number.
    const auto listen = listenRamp.getTargetValue();
    const auto outputOn = outputOnRamp.getTargetValue();
    // Phase align counts only as far as the output section is on.
    const auto phaseAlign = phaseAlignRamp.getTargetValue() * outputOn;
    const auto levelShare = settledLevelShare();
    const auto bypass = bypassRamp.getTargetValue();

    // Either one changes the samples, so the piece is no longer untouched.
    if (listen > 0.0f || phaseAlign > 0.0f)
        pieceUntouched = false;

    if (listen > 0.0f)
    {
        const auto* bandLeft = chainScratch.getReadPointer (bandLeftRow);
        const auto* bandRight = chainScratch.getReadPointer (bandRightRow);

        for (int i = 0; i < numSamples; ++i)
        {
            left[i] += (bandLeft[i] - left[i]) * listen;
            right[i] += (bandRight[i] - right[i]) * listen;
        }
    }

    // The all-pass output is mixed in by phaseAlign; once it is off, the cells are cleared once
    // and the flag stops the clearing repeating on every piece.
    if (phaseAlign > 0.0f)
    {
        phaseAlignClear = false;

        for (int i = 0; i < numSamples; ++i)
        {
            left[i] += phaseAlign * (phaseAlignFilter[0].allPass (left[i]) - left[i]);
            right[i] += phaseAlign * (phaseAlignFilter[1].allPass (right[i]) - right[i]);
        }
    }
    else if (! phaseAlignClear)
    {
        phaseAlignFilter[0].clear();
        phaseAlignFilter[1].clear();
        phaseAlignClear = true;
    }

    const auto* dryLeft = dryBuffer.getReadPointer (0);
    // A mono piece uses channel 0 as both dry sides.
    const auto* dryRight = dryBuffer.getReadPointer (stereo ? 1 : 0);
    const auto bypassActive = bypass > 0.0f;

    // Three routes for the loudness stage: settled, idle, or the per-frame loop below.
    if (loudnessSettled())
    {
        runSettledLoudness (left, right, fades, levelShare, numSamples, stereo);

        // With bypass off, processPiece has already written the dry frames into dryDelay, so each
        // frame enters it only once.
        if (bypassActive)
        {
            for (int i = 0; i < numSamples; ++i)
            {
                crossfadeToDry (left[i], right[i], dryDelay.push (dryLeft[i], dryRight[i]), bypass);
            }
        }

        return;
    }

    if (loudnessIdle())
    {
        runIdleLoudness (left, right, fades, levelShare, numSamples);

        if (bypassActive)
            for (int i = 0; i < numSamples; ++i)
                crossfadeToDry (left[i], right[i], dryDelay.push (dryLeft[i], dryRight[i]), bypass);

        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        // The level share is pulled towards 1 by the loudness on-ramp and then scaled by the
        // applied gain and the order fade; a share of 0.5 with onRamp 0.5 gives 0.75 before
        // scaling.
        const auto loudness = advanceLoudnessGain();
        auto gain = levelShare;
        gain += (1.0f - gain) * loudness.onRamp;
        // With no fades row (the block route), the fade is the single orderFade value, which is 1
        // on that route.
        gain *= appliedGain * (fades != nullptr ? fades[i] : orderFade);
        float x[2] { left[i] * gain, right[i] * gain };

        processLoudness (x[0], x[1], stereo);

        if (bypassActive)
        {
            crossfadeToDry (x[0], x[1], dryDelay.push (dryLeft[i], dryRight[i]), bypass);
        }

        left[i] = x[0];
        right[i] = x[1];
    }
}

void VoiceProcessor::runOutputSection (float* left, float* right, const float* fades, int numSamples, bool stereo,
                                       PieceMeters& meters) noexcept
{
    const auto* bandLeft = chainScratch.getReadPointer (bandLeftRow);
    const auto* bandRight = chainScratch.getReadPointer (bandRightRow);
    const auto* dryLeft = dryBuffer.getReadPointer (0);
    const auto* dryRight = dryBuffer.getReadPointer (stereo ? 1 : 0);

    // A ramp that is not moving at the start of the piece stays where it is to the end: its value
    // is read once instead of on every sample.
    const auto listenMoving = listenRamp.isSmoothing();
    const auto levelMoving = outputGain.isSmoothing();
    const auto outputOnMoving = outputOnRamp.isSmoothing();
    const auto phaseAlignMoving = phaseAlignRamp.isSmoothing();
    const auto bypassMoving = bypassRamp.isSmoothing();
    // Fixed for the whole piece, matching the test processPiece used to fill dryBuffer.
    const auto bypassActive = bypassMoving || bypassRamp.getTargetValue() > 0.0f;
    auto listen = listenRamp.getTargetValue();
    auto levelGain = outputGain.getTargetValue();
    auto outputOn = outputOnRamp.getTargetValue();
    auto phaseAlignOn = phaseAlignRamp.getTargetValue();
    auto bypass = bypassRamp.getTargetValue();

    // The settled section needs every output ramp at rest and pairByPairOnly unset; otherwise each
    // frame reads only the ramps that are moving.
    if (! pairByPairOnly && ! (listenMoving || levelMoving || outputOnMoving || phaseAlignMoving || bypassMoving))
    {
        runSettledOutputSection (left, right, fades, numSamples, stereo);
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            float x[2] { left[i], right[i] };
            // The loudness gain advances on every frame, whether or not anything else moves.
            const auto loudness = advanceLoudnessGain();

            if (listenMoving)
                listen = listenRamp.getNextValue();

            if (listen > 0.0f)
            {
                x[0] += (bandLeft[i] - x[0]) * listen;
                x[1] += (bandRight[i] - x[1]) * listen;
            }

            if (levelMoving)
                levelGain = outputGain.getNextValue();

            if (outputOnMoving)
                outputOn = outputOnRamp.getNextValue();

            if (phaseAlignMoving)
                phaseAlignOn = phaseAlignRamp.getNextValue();

            // Phase align scaled by the output switch, as in the settled section.
            const auto phaseAlign = phaseAlignOn * outputOn;

            if (phaseAlign > 0.0f)
            {
                phaseAlignClear = false;

                for (int channel = 0; channel < 2; ++channel)
                    x[channel] += phaseAlign * (phaseAlignFilter[channel].allPass (x[channel]) - x[channel]);
            }
            else if (! phaseAlignClear)
            {
                phaseAlignFilter[0].clear();
                phaseAlignFilter[1].clear();
                phaseAlignClear = true;
            }

            // The output switch blends from unity to the level gain: outputOn 0.5 with levelGain 2
            // gives 1.5.
            auto gain = 1.0f + outputOn * (levelGain - 1.0f);
            gain += (1.0f - gain) * loudness.onRamp;
            gain *= appliedGain * (fades != nullptr ? fades[i] : orderFade);
            x[0] *= gain;
            x[1] *= gain;

            processLoudness (x[0], x[1], stereo);

            if (bypassActive)
            {
                // The dry frame is pushed before the bypass value is stepped, so the delay
                // advances one frame per sample while bypass is active.
                const auto delayed = dryDelay.push (dryLeft[i], dryRight[i]);

                if (bypassMoving)
                    bypass = bypassRamp.getNextValue();

                crossfadeToDry (x[0], x[1], delayed, bypass);
            }

            left[i] = x[0];
            right[i] = x[1];
        }
    }

    // Output peaks are measured only when something reads them, on the samples already written
    // back.
    if (! readers.outputLevels)
        return;

    meters.outputPeak[0] = juce::jmax (meters.outputPeak[0], Voice::largestMagnitude (left, numSamples));

    if (stereo)
        meters.outputPeak[1] = juce::jmax (meters.outputPeak[1], Voice::largestMagnitude (right, numSamples));
}

bool VoiceProcessor::onlyDelaysFollow (int numSamples) const noexcept
{
    // The route processPiece takes with these states: the stages in blocks, all of them off and
    // no capture between them; the settled output section with listen and phase align off; the
    // idle loudness stage at a gain of exactly 1, where the fused delay is taken.
    const auto delayInFront = inputDelay.getLength();

    // Any capture, meter between stages, order fade, moving stage, or an input delay outside
    // 1..largestDelayInFront takes another route. The piece must also be at least
    // InterSamplePeak::taps plus that delay long.
    if (pairByPairOnly || readers.inputStageLevels || captureEq || captureDeEsser || orderFade < 1.0f || ! stagesSettled()
        || delayInFront <= 0 || delayInFront > Voice::LoudnessStage::largestDelayInFront
        || numSamples < Voice::InterSamplePeak::taps + delayInFront)
        return false;

    // Every stage must be off, not just settled.
    for (const auto& ramp : stageOnRamp)
        if (ramp.getTargetValue() > 0.0f)
            return false;

    for (const auto* ramp : { &listenRamp, &outputOnRamp, &phaseAlignRamp, &bypassRamp })
        if (ramp->isSmoothing())
            return false;

    // The final gain must be exactly 1.0f, for example output switch off (share 1) with
    // appliedGain 1 and orderFade 1; any other value means the samples are scaled.
    return ! outputGain.isSmoothing() && listenRamp.getTargetValue() <= 0.0f
           && ! (phaseAlignRamp.getTargetValue() * outputOnRamp.getTargetValue() > 0.0f) && ! loudnessSettled() && loudnessIdle()
           && settledLevelShare() * (appliedGain * orderFade) == 1.0f;
}

float VoiceProcessor::settledLevelShare() const noexcept
{
    // Blends from 1 to the output gain by the output switch: with the switch off the share is 1
    // whatever the level.
    return 1.0f + outputOnRamp.getTargetValue() * (outputGain.getTargetValue() - 1.0f);
}

void VoiceProcessor::processPiece (juce::AudioBuffer<float>& piece) noexcept
{
    // Denormals are flushed for the whole piece, guarding the recursive filter and detector
    // states.
    const juce::ScopedNoDenormals noDenormals;
    // At most two channels are processed, and never more than the output bus has.
    const auto numChannels = juce::jmin (piece.getNumChannels(), getMainBusNumOutputChannels(), 2);
    const auto numSamples = piece.getNumSamples();

    // An empty piece or no channels leaves every state and meter untouched.
    if (numChannels <= 0 || numSamples <= 0)
        return;

    // A mono input feeding a stereo output is heard on both sides.
    if (getMainBusNumInputChannels() == 1 && numChannels == 2 && ! piece.hasBeenCleared())
        piece.copyFrom (1, 0, piece, 0, 0, numSamples);

    // Cleaned after the mono copy, so both sides are covered.
    replaceNonFinite (piece, numChannels, numSamples);

    // Settings and targets are refreshed before any route is chosen, since the choices below read
    // the ramps.
    readTransport();
    updateStageSettings();
    updateLoudness();

    const auto viewOpen = stageViewOpen.load();

    // The view gets the cleaned input before the chain touches it.
    if (viewOpen)
        inputFifo.push (piece);

    // bypassRamp moves only in the output section, so this is the answer it will give.
    const auto bypassActive = bypassRamp.isSmoothing() || bypassRamp.getTargetValue() > 0.0f;

    if (bypassActive)
    {
        // The dry copy is kept in dryBuffer and pushed frame by frame in the output section.
        for (int channel = 0; channel < numChannels; ++channel)
            dryBuffer.copyFrom (channel, 0, piece, channel, 0, numSamples);
    }
    else
    {
        // Unheard, the dry delay only has to hold the latest frames for when bypass comes on.
        dryDelay.write (piece.getReadPointer (0), piece.getReadPointer (numChannels - 1), numSamples);
    }

    // Fresh meters for each piece; the stages fold their maxima into these.
    PieceMeters meters;

    if (readers.inputLevels && ! piece.hasBeenCleared())
        for (int channel = 0; channel < numChannels; ++channel)
            meters.inputPeak[channel] = Voice::largestMagnitude (piece.getReadPointer (channel), numSamples);

    // Stays true only if the input stage is fully off and at rest; later steps clear it when they
    // change the samples.
    pieceUntouched = isSettledOff (inputOnRamp);

    const auto newOrder = unpackOrder (packedOrder.load());
    // The order read for this piece differs from the one in use until the switch at silence.
    const auto orderChanging = ! std::equal (newOrder.begin(), newOrder.end(), orderInUse);
    // Captures run only with the editor open and a piece that fits the capture buffers sized in
    // prepareToPlay.
    const auto capture = editorOpen.load() && numSamples <= (int) eqCapture.size();
    captureEq = capture && readers.eqCapture;
    captureDeEsser = capture && readers.deEsserCapture;
    const auto stereo = numChannels > 1;

    if (pieceUntouched)
    {
        // Colour is handed the input even while it is off.
        colour.followInput (piece, numChannels, numSamples);

        // Nothing reads the samples between here and an idle loudness stage, so the stand-in delay
        // goes in with the stage's look-ahead: one move of the piece instead of two.
        inputDelayDeferred = stereo && ! orderChanging && onlyDelaysFollow (numSamples);

        if (! inputDelayDeferred)
            delayLikeInputStage (piece, numChannels, numSamples);

        // Cleared so that the next time the stage comes on, clarify and colour are reset first.
        inputActive = false;
    }
    else
    {
        // Coming back on, clarify and colour start from rest instead of from the state they were
        // left in.
        if (! inputActive)
        {
            colour.reset();
            clarify.reset();
            inputActive = true;
        }

        // Read before the stage runs, while the ramp is still at the start of this piece.
        const auto crossfading = inputOnRamp.isSmoothing();

        if (crossfading)
        {
            // The dry side of the crossfade must be as late as the stage's output.
            for (int channel = 0; channel < numChannels; ++channel)
                preStageBuffer.copyFrom (channel, 0, piece, channel, 0, numSamples);

            // The copy is delayed here so both sides of the crossfade line up.
            delayLikeInputStage (preStageBuffer, numChannels, numSamples);
        }
        else
        {
            // Keeps the stand-in delay filled, so switching the stage off later is seamless.
            inputDelay.write (piece.getReadPointer (0), piece.getReadPointer (numChannels - 1), numSamples);
        }

        runInputStage (piece, numChannels, numSamples);

        if (crossfading)
        {
            // Each frame steps the ramp once and mixes every channel with that value, from the
            // delayed dry frame (r = 0) to the stage's output (r = 1).
            for (int i = 0; i < numSamples; ++i)
            {
                const auto r = inputOnRamp.getNextValue();

                for (int channel = 0; channel < numChannels; ++channel)
                {
                    const auto pre = preStageBuffer.getSample (channel, i);
                    piece.setSample (channel, i, pre + (piece.getSample (channel, i) - pre) * r);
                }
            }
        }

        // The clarify cut meter is read only when the stage ran.
        meters.clarifyCut = clarify.cutMeter();
    }

    // Peaks after the input stage, before the five stages.
    if (readers.inputStageLevels)
        for (int channel = 0; channel < numChannels; ++channel)
            meters.afterInputPeak[channel] = Voice::largestMagnitude (piece.getReadPointer (channel), numSamples);

    auto* left = piece.getWritePointer (0);
    // Every stage works on two channels; a mono piece's second one is a copy in the scratch rows.
    auto* right = stereo ? piece.getWritePointer (1) : chainScratch.getWritePointer (secondChannelRow);

    // The mono copy lets every stage treat the piece as a pair; only the left side is written back
    // to the piece.
    if (! stereo)
        std::copy (left, left + numSamples, right);

    // Blocks only when the order is steady, the fade fully open and every stage settled; anything
    // else runs frame by frame with a fades row.
    if (! pairByPairOnly && ! orderChanging && orderFade >= 1.0f && stagesSettled())
    {
        runStagesInBlocks (left, right, numSamples, meters);
        runOutputSection (left, right, nullptr, numSamples, stereo, meters);
    }
    else
    {
        auto* fades = chainScratch.getWritePointer (fadeRow);
        // The pair-by-pair route always counts as changing the piece.
        pieceUntouched = false;
        runStagesPairByPair (left, right, fades, numSamples, newOrder, meters);
        runOutputSection (left, right, fades, numSamples, stereo, meters);
    }

    // The idle loudness stage took the deferred delay; onlyDelaysFollow promised the route there.
    jassert (! inputDelayDeferred);

    // The view gets the final output after bypass.
    if (viewOpen)
        outputFifo.push (piece);

    if (captureEq)
        eqFifo.push (eqCapture.data(), numSamples);

    if (captureDeEsser)
        deEsserFifo.push (deEsserCapture.data(), numSamples);

    // Band cuts are published only while the input stage is running.
    if (inputActive)
    {
        const auto cuts = clarify.viewCuts();
        std::copy (cuts.begin(), cuts.end(), meters.clarifyBandCuts);
    }

    publishMeters (meters, numChannels);

    // A relaxed store, so a reader sees the latest value with no ordering against the other
    // meters.
    if (readers.limiterOver)
        limiterOver.store (limiter.overDb(), std::memory_order_relaxed);

    if (readers.loudness)
        publishLoudnessReadings();
}

void VoiceProcessor::reset()
{
    // A reset is a break in the audio: no delay in the path may give back what it held before,
    // whichever way the input stage and the bypass stand.
    colour.reset();
    colour.clearDelayLines();
    inputDelay.clear();
    dryDelay.clear();
    clarify.reset();
    deEsser.reset();
    expander.reset();
    compressor.reset();
    eq.reset();
    limiter.reset();

    // The all-pass cells lose their state along with the stages.
    for (auto& cell : phaseAlignFilter)
        cell.clear();

    // The loudness stage, with its look-ahead, is reset too.
    resetLoudness();
}
