#include "engine/Expander.h"

namespace Voice
{
double Expander::hardwareSlope()
{
    // Calibrated value of the circuit; the circuit model's own calibration replaces this constant.
    return 0.8629446;
}

void Expander::prepare (double) {}
void Expander::reset() noexcept {}
void Expander::setParameters (float, float, float, float, float) noexcept {}
float Expander::process (float&, float&) noexcept { return 0.0f; }
} // namespace Voice
