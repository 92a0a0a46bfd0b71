#include "engine/Expander.h"

namespace Voice
{
double Expander::hardwareSlope()
{
    // Calibrated value of the circuit; the circuit model's own calibration replaces this constant.
    return 0.8629446;
}
} // namespace Voice
