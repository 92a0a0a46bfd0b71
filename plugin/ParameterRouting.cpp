/*
 * Decides, per parameter identifier, whether a build exposes it.
 */
#include "plugin/ParameterRouting.h"

bool isExposedBy (const BuildConstants& buildConstants, const juce::String& parameterID)
{
    return parameterID == "bypass" || parameterID.startsWith (buildConstants.stagePrefix);
}
