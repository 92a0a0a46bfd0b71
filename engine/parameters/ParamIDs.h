#pragma once

// Identifiers of the EQ band parameters by band index (0 low, 1 mid, 2 high), shared by the
// layout, the presets and the EQ displays.
namespace ParamIDs
{
inline constexpr const char* eqFrequency[3] { "eqLowFrequency", "eqMidFrequency", "eqHighFrequency" };
inline constexpr const char* eqBandwidth[3] { "eqLowBandwidth", "eqMidBandwidth", "eqHighBandwidth" };
inline constexpr const char* eqGain[3] { "eqLowGain", "eqMidGain", "eqHighGain" };
} // namespace ParamIDs
