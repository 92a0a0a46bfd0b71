#pragma once

#include "components/EqCurve.h"
#include "components/StagePanel.h"
#include "engine/processor/VoiceProcessor.h"
#include "kit/Knob.h"

#include <array>
#include <memory>

// The 3-band EQ panel: the EQ curve over a live spectrum of the voice after the EQ, a high-pass
// switch that shows the high-pass frequency, and a grid of frequency, bandwidth and gain knobs for
// the low, mid and high bands under painted column and row captions. It is built on the processor
// because its tick drains the processor's EQ ring into the curve's analyser.
class EqPanel : public StagePanel
{
public:
    explicit EqPanel (VoiceProcessor& processor);
    ~EqPanel() override;

    void paint (juce::Graphics&) override;
    void layOut (juce::Rectangle<int> area) override;

    // Reads nothing from the readings: the panel's own activity is the spectrum in its ring.
    void refresh (const VoiceProcessor::MeterReadings& readings, float seconds) override;

    EqCurve curve;
    juce::AudioProcessorValueTreeState& state;
    juce::TextButton hpfButton { "HPF 80 Hz" };
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> hpfAttachment;

    // By band: 0 low, 1 mid, 2 high.
    std::array<std::unique_ptr<qvl::Knob>, 3> frequencyKnobs;
    std::array<std::unique_ptr<qvl::Knob>, 3> bandwidthKnobs;
    std::array<std::unique_ptr<qvl::Knob>, 3> gainKnobs;

    // Where paint writes "LOW", "MID", "HIGH" and "FREQ", "BW", "GAIN".
    std::array<juce::Rectangle<int>, 3> columnCaptions;
    std::array<juce::Rectangle<int>, 3> rowCaptions;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqPanel)
};
