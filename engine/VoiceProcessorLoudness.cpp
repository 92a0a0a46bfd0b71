/*
 * The loudness part of VoiceProcessor: prepare and reset pass straight to loudnessStage, and
 * processLoudness runs each sample pair through its look-ahead delay. advanceLoudnessGain steps
 * loudnessOnRamp once and returns that value with 0.
 */
#include "engine/VoiceProcessor.h"

void VoiceProcessor::prepareLoudness (int samplesPerBlock)
{
    loudnessStage.prepare (sampleRate, samplesPerBlock);
}

void VoiceProcessor::settleLoudnessRamps() noexcept {}

void VoiceProcessor::settleLoudnessGain() noexcept {}

void VoiceProcessor::resetLoudness() noexcept
{
    loudnessStage.reset();
}

void VoiceProcessor::readTransport() noexcept {}

void VoiceProcessor::updateLoudness() noexcept {}

VoiceProcessor::LoudnessAdvance VoiceProcessor::advanceLoudnessGain() noexcept
{
    const auto r = loudnessOnRamp.getNextValue();
    return { r, 0.0f };
}

void VoiceProcessor::processLoudness (float& left, float& right) noexcept
{
    loudnessStage.process (left, right);
}

void VoiceProcessor::publishLoudnessReadings() noexcept {}
