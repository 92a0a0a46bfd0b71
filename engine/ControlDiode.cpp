#include "engine/ControlDiode.h"

#include <algorithm>

namespace Voice::ControlDiode
{
namespace
{
// Series resistor of the control element, in ohms.
constexpr double seriesResistance = 4990.0;
// Gain cell's sensitivity: dB of reduction per ampere of control current.
constexpr double decibelsPerAmp = 39769.26592125969;
// The gain cell cannot reduce by more than this, in dB.
constexpr double largestReduction = 100.0;
} // namespace

const Analog::PathTable& table()
{
    static const Analog::PathTable t ([] (double amps)
                                      { return seriesResistance * amps + Analog::diodeVoltage (amps); });
    return t;
}

double reductionDb (double volts) noexcept
{
    const auto amps = table().currentAt (Analog::clampToRails (volts));
    return std::min (largestReduction, amps * decibelsPerAmp);
}
} // namespace Voice::ControlDiode
