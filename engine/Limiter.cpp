/*
 * In these definitions, reset sets the detector level back to -100 dB, and process leaves both
 * samples untouched and returns 0 dB of reduction.
 */
#include "engine/Limiter.h"

namespace Voice
{
void Limiter::prepare (double) {}
void Limiter::reset() noexcept { levelOverDb = -100.0f; }
void Limiter::setParameters (float, float, float, float) noexcept {}
float Limiter::process (float&, float&) noexcept { return 0.0f; }
} // namespace Voice
