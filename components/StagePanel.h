#pragma once

#include "components/ModulePanel.h"
#include "engine/processor/VoiceProcessor.h"

// The common base of the panels the editors show: a ModulePanel that takes each editor tick's
// meter readings. Editors hold their panels through it.
class StagePanel : public ModulePanel
{
public:
    using ModulePanel::ModulePanel;

    // Called once per editor tick (33 ms) on the message thread with the readings and the seconds
    // since the previous tick (0 to 0.1).
    virtual void refresh (const VoiceProcessor::MeterReadings& readings, float seconds);
};
