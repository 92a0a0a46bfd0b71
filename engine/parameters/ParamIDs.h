#pragma once

#include "engine/parameters/ChainParameters.h"

// Identifiers of the EQ band parameters by band index (0 low, 1 mid, 2 high), shared by the
// presets and the EQ displays.
namespace ParamIDs
{
inline constexpr const char* eqFrequency[3] { ChainParameter::ids[ChainParameter::eqLowFrequency],
                                              ChainParameter::ids[ChainParameter::eqMidFrequency],
                                              ChainParameter::ids[ChainParameter::eqHighFrequency] };
inline constexpr const char* eqBandwidth[3] { ChainParameter::ids[ChainParameter::eqLowBandwidth],
                                              ChainParameter::ids[ChainParameter::eqMidBandwidth],
                                              ChainParameter::ids[ChainParameter::eqHighBandwidth] };
inline constexpr const char* eqGain[3] { ChainParameter::ids[ChainParameter::eqLowGain],
                                         ChainParameter::ids[ChainParameter::eqMidGain],
                                         ChainParameter::ids[ChainParameter::eqHighGain] };
} // namespace ParamIDs
