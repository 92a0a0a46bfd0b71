#include "engine/dynamics/ControlDiode.h"

namespace Voice::ControlDiode
{
namespace
{
// Series resistor of the control element, in ohms.
constexpr double seriesResistance = 4990.0;
} // namespace

const Analog::PathTable& table()
{
    static const Analog::PathTable t ([] (double amps)
                                      { return seriesResistance * amps + Analog::diodeVoltage (amps); });
    return t;
}
} // namespace Voice::ControlDiode
