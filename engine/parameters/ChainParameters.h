#pragma once

#include "engine/parameters/ParameterTable.h"

// Every parameter by index, in host order, and its identifier: the chain reads each one through a
// table resolved at construction.
namespace ChainParameter
{
enum Index
{
#define TARVIK_PARAMETER_INDEX(id, name, maker) id,
    TARVIK_PARAMETERS (TARVIK_PARAMETER_INDEX)
#undef TARVIK_PARAMETER_INDEX
    count
};

inline constexpr const char* ids[count] {
#define TARVIK_PARAMETER_ID(id, name, maker) #id,
    TARVIK_PARAMETERS (TARVIK_PARAMETER_ID)
#undef TARVIK_PARAMETER_ID
};

// The EQ bands' parameters by band index (0 low, 1 mid, 2 high).
inline constexpr Index eqFrequency[3] { eqLowFrequency, eqMidFrequency, eqHighFrequency };
inline constexpr Index eqBandwidth[3] { eqLowBandwidth, eqMidBandwidth, eqHighBandwidth };
inline constexpr Index eqGain[3] { eqLowGain, eqMidGain, eqHighGain };
} // namespace ChainParameter
