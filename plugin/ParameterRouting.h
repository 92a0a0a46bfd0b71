#pragma once

#include "engine/processor/BuildConstants.h"

#include <juce_core/juce_core.h>

// The single-stage rule: a plug-in shows its host only "bypass" and the parameters whose
// identifier begins with its stage prefix. The application's empty prefix exposes everything.
bool isExposedBy (const BuildConstants& buildConstants, const juce::String& parameterID);
