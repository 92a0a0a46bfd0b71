#include "engine/processor/VoiceProcessor.h"

#include "engine/loudness/LoudnessTables.h"
#include "engine/parameters/ChainParameters.h"
#include "engine/processor/NonFinite.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double loudnessSwitchSeconds = 0.02;
constexpr double gainSmoothingSeconds = 0.1;
constexpr float measuredGainLimitDb = 24.0f;
// Smallest change of the applied gain worth a new power of ten, dB.
constexpr float appliedGainStepDb = 1.0e-4f;
} // namespace

void VoiceProcessor::prepareLoudness (int samplesPerBlock)
{
    loudnessStage.prepare (sampleRate, samplesPerBlock);
    loudnessMeter.prepare (sampleRate);
    loudnessCheck.prepare (loudnessMeter.blockLengthSamples());

    for (auto& detector : meterPeak)
        detector.clear();

    gainSmoothing = (float) std::exp (-1.0 / (gainSmoothingSeconds * sampleRate));
    loudnessGainRamp.reset (sampleRate, loudnessSwitchSeconds);
}

void VoiceProcessor::settleLoudnessRamps() noexcept
{
    loudnessGainRamp.setCurrentAndTargetValue (loudnessGainRamp.getTargetValue());
}

void VoiceProcessor::settleLoudnessGain() noexcept
{
    // The gain ramp's target is only known after the loudness update, so it settles here too;
    // otherwise the ceiling would fade in over the first 20 ms after every prepare.
    loudnessGainRamp.setCurrentAndTargetValue (loudnessGainRamp.getTargetValue());
    smoothedGainDb = gainTargetDb;
    appliedGainDb = smoothedGainDb * loudnessOnRamp.getCurrentValue();
    appliedGain = std::pow (10.0f, appliedGainDb * 0.05f);
}

void VoiceProcessor::resetLoudness() noexcept
{
    loudnessStage.reset();
}

void VoiceProcessor::readTransport() noexcept
{
    hostRecording = false;
    hostActive = true;

    // Only the audiobook hold and the loudness check ask about the transport, and asking is a call
    // into the host's wrapper every block.
    const auto audiobookRide = juce::roundToInt (chainValue (ChainParameter::loudnessMode)) != Loudness::measureMode
                               && juce::roundToInt (chainValue (ChainParameter::loudnessTarget)) == Loudness::audiobookTarget;

    if (! (audiobookRide || checkRunning.load (std::memory_order_relaxed)))
        return;

    if (auto* head = getPlayHead())
    {
        if (const auto position = head->getPosition())
        {
            hostRecording = position->getIsRecording();
            hostActive = position->getIsPlaying() || hostRecording || isNonRealtime();
        }
    }
}

void VoiceProcessor::updateLoudness() noexcept
{
    const auto mode = juce::roundToInt (chainValue (ChainParameter::loudnessMode));
    const auto autoMode = mode != Loudness::measureMode;
    const auto target = getLoudnessTarget();
    const auto offline = isNonRealtime();

    // An offline render starts its ride from scratch rather than from what live play left behind.
    if (offline && ! lastNonRealtime && autoMode)
    {
        loudnessRide.offsetDb = 0.0f;
        loudnessRide.clearTracking();
        smoothedGainDb = 0.0f;
    }

    lastNonRealtime = offline;

    if (mode != lastMode || target != lastTarget)
    {
        // Auto continues from the gain in force.
        if (autoMode && (lastMode < 0 || lastMode == Loudness::measureMode))
        {
            loudnessRide.offsetDb = juce::jlimit (-Voice::LoudnessRide::offsetLimitDb, Voice::LoudnessRide::offsetLimitDb,
                                                  lastMode < 0 ? 0.0f : smoothedGainDb);
            loudnessRide.clearTracking();
        }

        if (mode != lastMode)
            hasApplied.store (false);

        if (lastMode >= 0)
            resetIntegrated.store (true);

        lastMode = mode;
        lastTarget = target;
    }

    if (resetIntegrated.load (std::memory_order_relaxed) && resetIntegrated.exchange (false))
    {
        loudnessMeter.restartIntegrated();
        truePeakMax = 0.0f;
    }

    const auto ceiling = Loudness::ceilingLimits[juce::roundToInt (chainValue (ChainParameter::loudnessCeiling)) >= 1 ? 1 : 0];

    if (ceiling != lastCeiling)
    {
        if (lastCeiling != 0.0f)
            truePeakMax = 0.0f;

        lastCeiling = ceiling;
    }

    loudnessStage.setCeiling (ceiling);

    const auto base = baseActive.load();
    loudnessGainRamp.setTargetValue (autoMode || base ? 1.0f : 0.0f);

    // Audiobook recordings keep a fixed gain while the host records.
    auto hold = false;

    if (autoMode && juce::roundToInt (chainValue (ChainParameter::loudnessTarget)) == Loudness::audiobookTarget)
    {
        if (hostRecording == heldForRecording)
        {
            recordingHold.store (hostRecording, std::memory_order_relaxed);
            gainTargetDb = heldForRecording ? 0.0f : loudnessRide.offsetDb;
            return;
        }

        if (hostRecording)
        {
            heldForRecording = true;
            hold = true;
        }
        else
        {
            loudnessRide.offsetDb = 0.0f;
            loudnessRide.clearTracking();
            heldForRecording = false;
        }
    }
    else if (heldForRecording)
    {
        loudnessRide.offsetDb = 0.0f;
        loudnessRide.clearTracking();
        heldForRecording = false;
    }

    recordingHold.store (hold, std::memory_order_relaxed);

    if (autoMode)
    {
        gainTargetDb = heldForRecording ? 0.0f : loudnessRide.offsetDb;
    }
    else
    {
        const auto difference = target - loudnessBase.load();
        gainTargetDb = base && std::isfinite (difference) ? juce::jlimit (-measuredGainLimitDb, measuredGainLimitDb, difference) : 0.0f;
    }
}

VoiceProcessor::LoudnessAdvance VoiceProcessor::advanceLoudnessGain() noexcept
{
    const auto r = loudnessOnRamp.getNextValue();
    const auto a = loudnessGainRamp.getNextValue();
    smoothedGainDb = gainTargetDb + gainSmoothing * (smoothedGainDb - gainTargetDb);
    const auto d = smoothedGainDb * r;

    // Exactly 0 dB is always taken, so a stage switched off leaves the signal untouched.
    if (std::abs (d - appliedGainDb) > appliedGainStepDb || (d == 0.0f && appliedGainDb != 0.0f))
    {
        appliedGainDb = d;
        appliedGain = std::pow (10.0f, d * 0.05f);
    }

    loudnessOnValue = r;
    loudnessMixWeight = a * r;
    return { r, loudnessMixWeight };
}

inline void VoiceProcessor::measureTruePeakAndCheck (float left, float right, bool stereo) noexcept
{
    // Only a peak above the largest so far changes the reading; never below the sample it centres on.
    const auto peak = stereo ? Voice::InterSamplePeak::peakAbove (meterPeak[0], meterPeak[1], left, right, truePeakMax)
                             : meterPeak[0].peakAbove (left, truePeakMax);
    truePeakMax = std::max (truePeakMax, peak);

    if (resetCheck.load (std::memory_order_relaxed) && resetCheck.exchange (false))
    {
        loudnessCheck.restart();
        truePeakMax = 0.0f;
    }

    if (hostActive && checkRunning.load (std::memory_order_relaxed))
        loudnessCheck.process (left, right, stereo);
}

void VoiceProcessor::processLoudness (float& left, float& right, bool stereo) noexcept
{
    // The gain can push an extreme but finite input past the float range; the meter's filters
    // would keep the result for good.
    if (! std::isfinite (left))
        left = 0.0f;

    if (! std::isfinite (right))
        right = 0.0f;

    const auto r = loudnessOnValue;

    if (r > 0.0f)
        preCeilingSum += (double) left * left + (double) right * right;

    loudnessStage.process (left, right, loudnessMixWeight * r);

    if (r <= 0.0f)
    {
        measuring = false;
        return;
    }

    if (! measuring)
    {
        // The stage has just come on: everything measured starts again.
        measuring = true;
        loudnessStage.restartReduction();
        loudnessMeter.restart();

        for (auto& detector : meterPeak)
            detector.clear();

        hasApplied.store (false);
        preCeilingSum = postCeilingSum = 0.0;
    }

    measureTruePeakAndCheck (left, right, stereo);

    postCeilingSum += (double) left * left + (double) right * right;

    if (! loudnessMeter.process (left, right, stereo))
        return;

    if (juce::roundToInt (chainValue (ChainParameter::loudnessMode)) != Loudness::measureMode && r >= 1.0f && ! heldForRecording)
    {
        loudnessRide.runBlock (loudnessMeter.momentaryLufs(), appliedGainDb, getLoudnessTarget(), preCeilingSum, postCeilingSum);
        gainTargetDb = loudnessRide.offsetDb;
    }

    preCeilingSum = postCeilingSum = 0.0;
}

bool VoiceProcessor::loudnessSettled() const noexcept
{
    return measuring && ! loudnessOnRamp.isSmoothing() && ! loudnessGainRamp.isSmoothing() && loudnessOnRamp.getTargetValue() > 0.0f;
}

void VoiceProcessor::runSettledLoudness (float* left, float* right, const float* fades, float levelShare, int numSamples, bool stereo) noexcept
{
    // Both switch ramps stand still, so their values, the limiter's weight and the level's share
    // of the gain are one number each for the piece.
    const auto r = loudnessOnRamp.getTargetValue();
    loudnessOnValue = r;
    loudnessMixWeight = loudnessGainRamp.getTargetValue() * r;
    const auto weight = loudnessMixWeight * r;
    const auto share = levelShare + (1.0f - levelShare) * r;

    for (int done = 0; done < numSamples;)
    {
        // The ride moves the gain's target only where the meter closes a block, so up to there the
        // gain depends on nothing the signal does: it runs ahead as a pass of its own, then the
        // ceiling over the stretch, then the measurement.
        const auto count = std::min (numSamples - done, loudnessMeter.samplesToBlockEnd());
        auto* stretchLeft = left + done;
        auto* stretchRight = right + done;
        const auto* stretchFades = fades != nullptr ? fades + done : nullptr;

        {
            const auto target = gainTargetDb;
            const auto smoothing = gainSmoothing;
            auto smoothed = smoothedGainDb;
            auto gainDb = appliedGainDb;
            auto gain = appliedGain;
            auto sum = preCeilingSum;

            for (int i = 0; i < count; ++i)
            {
                smoothed = target + smoothing * (smoothed - target);
                const auto d = smoothed * r;

                if (std::abs (d - gainDb) > appliedGainStepDb || (d == 0.0f && gainDb != 0.0f))
                {
                    gainDb = d;
                    gain = std::pow (10.0f, d * 0.05f);
                }

                const auto g = share * (gain * (stretchFades != nullptr ? stretchFades[i] : orderFade));
                auto x0 = stretchLeft[i] * g;
                auto x1 = stretchRight[i] * g;

                if (! std::isfinite (x0))
                    x0 = 0.0f;

                if (! std::isfinite (x1))
                    x1 = 0.0f;

                sum += (double) x0 * x0 + (double) x1 * x1;
                stretchLeft[i] = x0;
                stretchRight[i] = x1;
            }

            smoothedGainDb = smoothed;
            appliedGainDb = gainDb;
            appliedGain = gain;
            preCeilingSum = sum;
        }

        loudnessStage.processBlock (stretchLeft, stretchRight, count, weight);

        for (int i = 0; i < count; ++i)
        {
            measureTruePeakAndCheck (stretchLeft[i], stretchRight[i], stereo);
        }

        // Its own loop, so the sum stays in a register rather than in memory across the peaks' calls.
        auto sum = postCeilingSum;

        for (int i = 0; i < count; ++i)
            sum += (double) stretchLeft[i] * stretchLeft[i] + (double) stretchRight[i] * stretchRight[i];

        postCeilingSum = sum;

        // The stretch ends where a block does, so only its last pair can close one.
        if (loudnessMeter.processBlock (stretchLeft, stretchRight, count, stereo))
        {
            if (juce::roundToInt (chainValue (ChainParameter::loudnessMode)) != Loudness::measureMode && r >= 1.0f && ! heldForRecording)
            {
                loudnessRide.runBlock (loudnessMeter.momentaryLufs(), appliedGainDb, getLoudnessTarget(), preCeilingSum, postCeilingSum);
                gainTargetDb = loudnessRide.offsetDb;
            }

            preCeilingSum = postCeilingSum = 0.0;
        }

        done += count;
    }
}

bool VoiceProcessor::loudnessIdle() const noexcept
{
    // Off and settled, with the applied gain at exactly unity (it is reset to 0 dB on the first
    // sample off): the stage only delays.
    return ! loudnessOnRamp.isSmoothing() && loudnessOnRamp.getTargetValue() <= 0.0f && ! loudnessGainRamp.isSmoothing()
           && appliedGain == 1.0f && appliedGainDb == 0.0f && loudnessStage.isIdle();
}

void VoiceProcessor::runIdleLoudness (float* left, float* right, const float* fades, float levelShare, int numSamples) noexcept
{
    // What advanceLoudnessGain does on each sample: only the smoothed gain moves, towards its target
    // (read by the editors); once it stands still it stays.
    {
        const auto target = gainTargetDb;
        auto smoothed = smoothedGainDb;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto next = target + gainSmoothing * (smoothed - target);

            if (next == smoothed)
                break;

            smoothed = next;
        }

        smoothedGainDb = smoothed;
    }

    loudnessOnValue = 0.0f;
    loudnessMixWeight = 0.0f;
    measuring = false;

    // The final gain with the loudness share at 0 and the applied gain at 1 is the level's share
    // times the order fade; then what processLoudness does before the stage.
    const auto constantGain = levelShare * (appliedGain * orderFade);

    if (fades == nullptr && constantGain == 1.0f)
    {
        if (! pieceUntouched)
        {
            Voice::zeroNonFinite (left, numSamples);
            Voice::zeroNonFinite (right, numSamples);
        }
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto g = fades != nullptr ? levelShare * (appliedGain * fades[i]) : constantGain;
            const auto x0 = left[i] * g;
            const auto x1 = right[i] * g;
            left[i] = std::isfinite (x0) ? x0 : 0.0f;
            right[i] = std::isfinite (x1) ? x1 : 0.0f;
        }
    }

    if (inputDelayDeferred)
    {
        std::array<std::array<float, 2>, Voice::LoudnessStage::largestDelayInFront> held;
        inputDelay.copyFrames (held.data());
        loudnessStage.processIdleBehind (left, right, numSamples, held.data(), inputDelay.getLength());
        inputDelay.setFrames (held.data());
        inputDelayDeferred = false;
        return;
    }

    loudnessStage.processIdle (left, right, numSamples);
}

void VoiceProcessor::publishLoudnessReadings() noexcept
{
    // Each reading stands alone and the editor polls them: a fenced store each would cost more than
    // the rest of an idle block's bookkeeping.
    shortTermLufs.store (loudnessMeter.shortTermLufs(), std::memory_order_relaxed);
    integratedLufs.store (loudnessMeter.integratedLufs(), std::memory_order_relaxed);
    ridingLufs.store (loudnessRide.ridingLufs(), std::memory_order_relaxed);
    autoGainDb.store (smoothedGainDb, std::memory_order_relaxed);
    truePeakDb.store (truePeakMax > 0.0f ? 20.0f * std::log10 (std::max (1.0e-6f, truePeakMax)) : -100.0f, std::memory_order_relaxed);
    holding.store (! loudnessRide.voiced, std::memory_order_relaxed);
    peaksAtCeiling.store (loudnessRide.atCeiling, std::memory_order_relaxed);
    measuredSeconds.store ((float) loudnessMeter.histogramEntries() * 0.1f, std::memory_order_relaxed);
    checkRmsDb.store (loudnessCheck.rmsDb(), std::memory_order_relaxed);
    checkNoiseDb.store (loudnessCheck.noiseDb(), std::memory_order_relaxed);
    checkSeconds.store (loudnessCheck.seconds(), std::memory_order_relaxed);
}
