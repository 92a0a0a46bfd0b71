#pragma once

#include <array>
#include <cstddef>

// The diode law and the resistor-diode networks the side-chain models are built from.
namespace Analog
{
// Saturation current of every modelled diode, in amperes.
constexpr double saturationCurrent = 2.52e-9;
// Emission coefficient times thermal voltage of every modelled diode, in volts.
constexpr double thermalVoltage = 0.045292704;
// The supply rails every op-amp output is clamped to, in volts.
constexpr double rail = 13.5;

double clampToRails (double volts) noexcept;

// Voltage across a single forward diode carrying the current (0 for no or reverse current).
double diodeVoltage (double amps) noexcept;

// Voltage across a diode in parallel with a resistor carrying the total current, by Newton's method.
double parallelVoltage (double amps, double ohms) noexcept;

// A diode in parallel with a resistor, tabulated as voltage over current on a log scale (1e-13 A to 0.1 A).
class DiodeWithResistorTable
{
public:
    explicit DiodeWithResistorTable (double ohms);

    double voltageFor (double amps) const noexcept;

private:
    static constexpr int size = 600;

    double R;
    std::array<double, size> table {};
};

// A two-terminal path tabulated as voltage over current (1e-13 A to 0.1 A), read the other way round:
// the current that flows for a voltage.
struct PathTable
{
    static constexpr int size = 480;

    // Fills the table from the path's voltage at a current.
    template <typename VoltageAtCurrent>
    explicit PathTable (VoltageAtCurrent voltageAt)
    {
        for (int k = 0; k < size; ++k)
        {
            amps[(std::size_t) k] = currentOfEntry (k);
            volts[(std::size_t) k] = voltageAt (amps[(std::size_t) k]);
        }
    }

    double currentAt (double voltage) const noexcept;

    std::array<double, size> volts {};
    std::array<double, size> amps {};

private:
    static double currentOfEntry (int k) noexcept;
};
} // namespace Analog
