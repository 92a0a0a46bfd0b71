#include "engine/loudness/LoudnessRide.h"

#include <algorithm>
#include <cmath>

namespace Voice
{
namespace
{
// Below this a block holds no speech at all, LUFS before the stage's gain.
constexpr float speechFloorLufs = -65.0f;
// A block this far under the tracked speech level is a pause or a quiet sound.
constexpr float pauseDepthDb = 10.0f;
constexpr float trackUp = 0.3f;
constexpr float trackDown = 0.02f;
// 1 - e^(-1/15): 1.5 s time constant at ten blocks per second.
constexpr double powerSmoothing = 0.06449300050735474;
constexpr float maxErrorDb = 12.0f;
constexpr double silencePower = 1.0e-12;
} // namespace

void LoudnessRide::clearTracking() noexcept
{
    speechPower = preCeilingPower = postCeilingPower = 0.0;
    speechLevelStarted = false;
    powersStarted = false;
    voiced = false;
    atCeiling = false;
}

void LoudnessRide::runBlock (float momentaryLufs, float appliedGainDb, float targetLufs, double preCeilingSum, double postCeilingSum) noexcept
{
    const auto beforeGain = momentaryLufs - appliedGainDb;
    voiced = momentaryLufs > -100.0f && beforeGain > speechFloorLufs;

    if (! voiced)
        return;

    if (! speechLevelStarted)
    {
        speechLevel = beforeGain;
        speechLevelStarted = true;
    }
    else
    {
        speechLevel += (beforeGain > speechLevel ? trackUp : trackDown) * (beforeGain - speechLevel);
    }

    voiced = beforeGain > speechLevel - pauseDepthDb;

    if (! voiced)
        return;

    const auto power = std::pow (10.0, ((double) momentaryLufs + 0.691) / 10.0);

    if (powersStarted)
    {
        speechPower += powerSmoothing * (power - speechPower);
        preCeilingPower += powerSmoothing * (preCeilingSum - preCeilingPower);
        postCeilingPower += powerSmoothing * (postCeilingSum - postCeilingPower);
    }
    else
    {
        speechPower = power;
        preCeilingPower = preCeilingSum;
        postCeilingPower = postCeilingSum;
        powersStarted = true;
    }

    const auto riding = speechPower > silencePower ? (float) (10.0 * std::log10 (speechPower) - 0.691) : -100.0f;
    auto error = std::clamp (targetLufs - riding, -maxErrorDb, maxErrorDb);

    const auto ceilingCutDb = preCeilingPower > silencePower
                                  ? (float) (10.0 * std::log10 (preCeilingPower / std::max (postCeilingPower, silencePower)))
                                  : 0.0f;

    atCeiling = error > 0.5f && (ceilingCutDb > 2.5f || offsetDb >= offsetLimitDb);

    // Pulled back while the ceiling limiter works hard.
    if (error > 0.0f && ceilingCutDb > 3.0f)
        error = std::max (-3.0f, 3.0f - ceilingCutDb);

    // A tenth of the error, a quarter of it again: with the error limit at most 0.3 dB per block.
    offsetDb = std::clamp (offsetDb + error * 0.1f * 0.25f, -offsetLimitDb, offsetLimitDb);
}

float LoudnessRide::ridingLufs() const noexcept
{
    return powersStarted && speechPower > silencePower ? (float) (10.0 * std::log10 (speechPower) - 0.691) : -100.0f;
}
} // namespace Voice
