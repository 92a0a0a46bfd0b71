#pragma once

#include "components/Meters.h"
#include "components/StagePanel.h"
#include "kit/Knob.h"

// The EXPANDER panel: the five expander knobs and a meter of how far the expander is turning the
// sound down. The knobs hold their own attachments, so the panel keeps no parameter state.
class ExpanderPanel : public StagePanel
{
public:
    explicit ExpanderPanel (juce::AudioProcessorValueTreeState& state);
    ~ExpanderPanel() override;

    void layOut (juce::Rectangle<int> area) override;
    void refresh (const VoiceProcessor::MeterReadings& readings, float seconds) override;

    qvl::Knob thresholdKnob;
    qvl::Knob ratioKnob;
    qvl::Knob attackKnob;
    qvl::Knob releaseKnob;
    qvl::Knob rangeKnob;
    Meter reductionMeter { {}, Meter::reduction, 1 };
    MeterBox reductionBox { "RANGE REDUCTION", { &reductionMeter } };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExpanderPanel)
};
