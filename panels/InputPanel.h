#pragma once

#include "components/Meters.h"
#include "components/PeakLamp.h"
#include "components/StagePanel.h"
#include "kit/ChoiceButtons.h"
#include "kit/Knob.h"

// The INPUT panel: trim, colour, drive and Clarify, and three meters with a PEAK lamp that show
// what arrives, what Clarify cuts and what leaves the stage.
class InputPanel : public StagePanel
{
public:
    // The lamp's thresholds on the linear peak after the stage: amber from -5 dBFS, red from -1.2 dBFS.
    static constexpr float amberPeak = 0.562341332f;
    static constexpr float redPeak = 0.870963514f;
    // How long each colour stays lit after the peak that lit it.
    static constexpr float holdSeconds = 0.3f;

    explicit InputPanel (juce::AudioProcessorValueTreeState& state);
    ~InputPanel() override;

    void layOut (juce::Rectangle<int> area) override;
    void refresh (const VoiceProcessor::MeterReadings& readings, float seconds) override;

    qvl::Knob trimKnob;
    qvl::ChoiceButtons colourButtons;
    qvl::Knob driveKnob;
    qvl::Knob clarifyKnob;
    Meter inMeter { "IN", Meter::level, 2 };
    Meter clarifyMeter { "CLARIFY", Meter::reduction, 1 };
    Meter outMeter { "OUT", Meter::level, 2 };
    MeterBox levelsBox { "LEVELS", { &inMeter, &clarifyMeter, &outMeter } };
    juce::AudioProcessorValueTreeState& state;
    PeakLamp peakLamp { amberPeak, redPeak, holdSeconds };

private:
    float plainValue (const char* parameterId) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InputPanel)
};
