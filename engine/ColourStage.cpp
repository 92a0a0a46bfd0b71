#include "engine/ColourStage.h"

namespace Voice
{
void ColourStage::prepare (double, int) {}
void ColourStage::reset() noexcept {}
void ColourStage::setParameters (int, float) noexcept {}
void ColourStage::settle() noexcept {}
void ColourStage::process (juce::AudioBuffer<float>&, int, int) noexcept {}
} // namespace Voice
