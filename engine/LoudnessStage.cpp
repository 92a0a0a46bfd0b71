/*
 * Delays the stereo signal by lookAhead samples through a ring of frames. Prepare only clears that
 * ring.
 */
#include "engine/LoudnessStage.h"

namespace Voice
{
void LoudnessStage::prepare (double, int)
{
    reset();
}

void LoudnessStage::reset() noexcept
{
    ring = {};
    ringIndex = 0;
}

void LoudnessStage::process (float& left, float& right) noexcept
{
    // The slot is read before it is overwritten, so it returns the pair stored lookAhead calls
    // earlier.
    auto& frame = ring[(std::size_t) ringIndex];
    const auto delayedLeft = frame[0];
    const auto delayedRight = frame[1];
    frame = { left, right };
    ringIndex = (ringIndex + 1) % lookAhead;
    left = delayedLeft;
    right = delayedRight;
}
} // namespace Voice
