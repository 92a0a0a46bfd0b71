#include "engine/Clarify.h"

namespace Voice
{
void Clarify::prepare (double) {}
void Clarify::reset() noexcept {}
void Clarify::setAmount (float) noexcept {}
void Clarify::process (juce::AudioBuffer<float>&, int, int) noexcept {}
float Clarify::cutMeter() const noexcept { return 0.0f; }
std::array<float, 4> Clarify::viewCuts() const noexcept { return {}; }
} // namespace Voice
