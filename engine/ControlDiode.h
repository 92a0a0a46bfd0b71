#pragma once

#include "engine/AnalogNetwork.h"

// The control element of both side chains: a resistor and a diode driving the gain cell.
namespace Voice::ControlDiode
{
// Gain reduction in dB (0..100) that a control voltage produces.
double reductionDb (double volts) noexcept;

// The 4.99 kΩ resistor in series with the diode, built on first use.
const Analog::PathTable& table();
} // namespace Voice::ControlDiode
