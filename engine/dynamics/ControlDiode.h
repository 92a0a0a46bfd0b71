#pragma once

#include "engine/dynamics/AnalogNetwork.h"

#include <algorithm>

// The control element of both side chains: a resistor and a diode driving the gain cell.
namespace Voice::ControlDiode
{
// Gain cell's sensitivity: dB of reduction per ampere of control current.
constexpr double decibelsPerAmp = 39769.26592125969;
// The gain cell cannot reduce by more than this, in dB.
constexpr double largestReduction = 100.0;

// The 4.99 kΩ resistor in series with the diode, built on first use.
const Analog::PathTable& table();

// Gain reduction in dB (0..100) that a control voltage produces, read from the element's table.
inline double reductionDb (const Analog::PathTable& element, double volts) noexcept
{
    const auto amps = element.currentAt (Analog::clampToRails (volts));
    return std::min (largestReduction, amps * decibelsPerAmp);
}

// The same for a control voltage that moves little from call to call: hint keeps the table's segment.
inline double reductionDb (const Analog::PathTable& element, double volts, std::size_t& hint) noexcept
{
    const auto amps = element.currentAt (Analog::clampToRails (volts), hint);
    return std::min (largestReduction, amps * decibelsPerAmp);
}

// Gain reduction in dB (0..100) that a control voltage produces.
inline double reductionDb (double volts) noexcept
{
    return reductionDb (table(), volts);
}
} // namespace Voice::ControlDiode
