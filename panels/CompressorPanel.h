#pragma once

#include "components/Meters.h"
#include "components/StagePanel.h"
#include "kit/Knob.h"

// The COMPRESSOR panel: the five compressor knobs and a meter of how far the compressor is turning
// the voice down. The knobs hold their own attachments, so the panel keeps no parameter state.
class CompressorPanel : public StagePanel
{
public:
    explicit CompressorPanel (juce::AudioProcessorValueTreeState& state);
    ~CompressorPanel() override;

    void layOut (juce::Rectangle<int> area) override;
    void refresh (const VoiceProcessor::MeterReadings& readings, float seconds) override;

    qvl::Knob thresholdKnob;
    qvl::Knob ratioKnob;
    qvl::Knob attackKnob;
    qvl::Knob releaseKnob;
    qvl::Knob makeupKnob;
    Meter reductionMeter { {}, Meter::reduction, 1 };
    MeterBox reductionBox { "GAIN REDUCTION", { &reductionMeter } };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompressorPanel)
};
