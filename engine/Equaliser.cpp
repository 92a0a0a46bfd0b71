#include "engine/Equaliser.h"

namespace Voice
{
void Equaliser::prepare (double) {}
void Equaliser::reset() noexcept {}
void Equaliser::setParameters (const Settings&) noexcept {}
void Equaliser::process (float&, float&) noexcept {}
} // namespace Voice
