#include "engine/DeEsser.h"

namespace Voice
{
void DeEsser::prepare (double) {}
void DeEsser::reset() noexcept {}
void DeEsser::setParameters (float, float) noexcept {}

float DeEsser::process (float& left, float& right, float& bandLeft, float& bandRight) noexcept
{
    bandLeft = left;
    bandRight = right;
    return 0.0f;
}
} // namespace Voice
