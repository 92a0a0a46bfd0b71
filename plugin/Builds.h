#pragma once

#include "engine/processor/BuildConstants.h"

#include <array>

// The build constants of the eight deliverables; each deliverable's entry file picks one.
namespace Builds
{
extern const BuildConstants application;
extern const BuildConstants eq;
extern const BuildConstants deEsser;
extern const BuildConstants limiter;
extern const BuildConstants input;
extern const BuildConstants compressor;
extern const BuildConstants expander;
extern const BuildConstants loudness;

// The constants of a plug-in that exposes one stage: the single-stage rule, the stage's presets and
// the plug-in editor.
BuildConstants singleStage (const char* pluginName, const char* stagePrefix, const char* stageTitle, int contentWidth);

// The seven single-stage plug-ins, in the order above.
const std::array<const BuildConstants*, 7>& plugins();
} // namespace Builds
