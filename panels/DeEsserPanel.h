#pragma once

#include "components/Meters.h"
#include "components/SibilanceView.h"
#include "components/StagePanel.h"
#include "engine/processor/VoiceProcessor.h"
#include "kit/Knob.h"

#include <memory>

// The de-esser panel: the two de-esser knobs, a live picture of the voice's top end as it enters
// the de-esser, the LISTEN switch and the sibilance gain-reduction meter. It is built on the
// processor because its tick drains the processor's de-esser ring into the view's analyser.
class DeEsserPanel : public StagePanel
{
public:
    explicit DeEsserPanel (VoiceProcessor& processor);
    ~DeEsserPanel() override;

    void layOut (juce::Rectangle<int> area) override;
    void refresh (const VoiceProcessor::MeterReadings& readings, float seconds) override;

    // The order matters: the attachment goes before its button, the box before its meter.
    SibilanceView sibilanceView;
    qvl::Knob frequencyKnob;
    qvl::Knob thresholdKnob;
    juce::TextButton listenButton { "LISTEN" };
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> listenAttachment;
    Meter reductionMeter { {}, Meter::reduction, 1 };
    MeterBox sibilanceBox { "SIBILANCE GR", { &reductionMeter } };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeEsserPanel)
};
