/*
 * Leaves every sample pair unchanged and reports zero gain reduction; setup stores nothing.
 */
#include "engine/Compressor.h"

namespace Voice
{
void Compressor::prepare (double) {}
void Compressor::reset() noexcept {}
void Compressor::setParameters (float, float, float, float, float) noexcept {}
float Compressor::process (float&, float&) noexcept { return 0.0f; }
} // namespace Voice
