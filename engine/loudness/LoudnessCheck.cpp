/*
 * Adds up the mean square of every output pair for an overall RMS level, and closes fixed-length
 * blocks into a five-slot ring, each flagged when it held a run of digital silence. From the fifth
 * block on, every closing block takes the loudest non-silent block in the ring and keeps the
 * lowest such value seen, in one floor for rings without silent blocks and another for rings with
 * some. prepare sets the block length and restarts.
 */
#include "engine/loudness/LoudnessCheck.h"

#include <algorithm>
#include <cmath>

namespace Voice
{
namespace
{
// Mean square under which a sample counts as digital silence.
constexpr double silentSquare = 1.0e-9;
} // namespace

LoudnessCheck::LoudnessCheck()
{
    restart();
}

void LoudnessCheck::prepare (int blockLengthSamples) noexcept
{
    checkBlockLength = std::max (1, blockLengthSamples);
    // A silent run must last a fiftieth of a block to mark it: 4800-sample blocks need 96 samples
    // under the threshold in a row.
    silenceLength = std::max (1, checkBlockLength / 50);
    restart();
}

void LoudnessCheck::restart() noexcept
{
    blockSilent = false;
    checkCount = 0;
    checkInBlock = 0;
    checkBlocksFilled = 0;
    checkBlockIndex = 0;
    silentRun = 0;
    checkSum = 0.0;
    checkBlockSum = 0.0;
    checkBlockPower.fill (0.0);
    checkBlockSilent.fill (false);
    noiseFloorFull = -1.0;
    noiseFloorPartial = -1.0;
}

void LoudnessCheck::process (float left, float right, bool stereo) noexcept
{
    // Stereo averages the two squares, so a pair weighs like one mono sample in the RMS.
    const auto square = stereo ? 0.5 * ((double) left * left + (double) right * right) : (double) left * left;
    ++checkCount;
    checkSum += square;
    checkBlockSum += square;
    silentRun = square < silentSquare ? silentRun + 1 : 0;

    if (silentRun >= silenceLength)
        blockSilent = true;

    if (++checkInBlock < checkBlockLength)
        return;

    checkBlockPower[(size_t) checkBlockIndex] = checkBlockSum / checkBlockLength;
    checkBlockSilent[(size_t) checkBlockIndex] = blockSilent;
    // A silent run still going at the boundary marks the next block too; otherwise the next block
    // starts unmarked.
    blockSilent = silentRun >= silenceLength;
    checkBlockIndex = (checkBlockIndex + 1) % ringBlocks;
    const auto previouslyFilled = checkBlocksFilled;
    // Saturates at ringBlocks; the update below first runs when the fifth block closes,
    // previouslyFilled being 4, and then after every block.
    checkBlocksFilled = std::min (ringBlocks - 1, previouslyFilled) + 1;
    checkBlockSum = 0.0;
    checkInBlock = 0;

    if (previouslyFilled >= ringBlocks - 1)
        updateNoiseFloor();
}

void LoudnessCheck::updateNoiseFloor() noexcept
{
    auto loudest = 0.0;
    auto counted = 0;

    for (int i = 0; i < ringBlocks; ++i)
    {
        if (checkBlockSilent[(size_t) i])
            continue;

        loudest = std::max (loudest, checkBlockPower[(size_t) i]);
        ++counted;
    }

    // Fewer than two non-silent blocks, or nothing above the silence threshold, leaves both floors
    // as they were.
    if (loudest <= silentSquare || counted < 2)
        return;

    // Rings with no silent block feed the full floor, others the partial one; each keeps its
    // minimum, with -1 meaning unset.
    auto& candidate = counted == ringBlocks ? noiseFloorFull : noiseFloorPartial;

    if (candidate < 0.0 || loudest < candidate)
        candidate = loudest;
}

float LoudnessCheck::rmsDb() const noexcept
{
    return checkCount > 0 && checkSum > 0.0 ? (float) (10.0 * std::log10 (checkSum / (double) checkCount)) : -100.0f;
}

float LoudnessCheck::noiseDb() const noexcept
{
    const auto floor = noiseFloorFull > 0.0 ? noiseFloorFull : noiseFloorPartial;
    return floor > 0.0 ? (float) (10.0 * std::log10 (floor)) : -100.0f;
}

float LoudnessCheck::seconds() const noexcept
{
    // A block is a tenth of a second, so 48000 samples at 4800 per block give 1 s.
    return checkBlockLength > 0 ? (float) checkCount / (float) (checkBlockLength * 10) : 0.0f;
}
} // namespace Voice
