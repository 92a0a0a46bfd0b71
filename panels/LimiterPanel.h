#pragma once

#include "components/Meters.h"
#include "components/StagePanel.h"
#include "components/StatusLights.h"
#include "kit/ChoiceButtons.h"
#include "kit/Knob.h"

#include <atomic>

// The LIMITER panel: threshold, ratio and release knobs, the SOFT/HARD knee choice, three lights
// that say where the voice stands against the threshold, and a gain-reduction meter.
class LimiterPanel : public StagePanel
{
public:
    // Indices of the status lights.
    enum Light : int
    {
        none = -1,
        below = 0,
        soft = 1,
        above = 2
    };

    // Where the soft knee starts easing in, in dB against the threshold.
    static constexpr float softKneeStart = -7.551544f;

    explicit LimiterPanel (juce::AudioProcessorValueTreeState& state);
    ~LimiterPanel() override;

    void layOut (juce::Rectangle<int> area) override;
    void refresh (const VoiceProcessor::MeterReadings& readings, float seconds) override;

    qvl::Knob thresholdKnob;
    qvl::Knob ratioKnob;
    qvl::Knob releaseKnob;
    qvl::ChoiceButtons kneeButtons;
    StatusLights lights;
    const std::atomic<float>* knee = nullptr;
    Meter reductionMeter { {}, Meter::reduction, 1 };
    MeterBox reductionBox { "LIMIT GR", { &reductionMeter } };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LimiterPanel)
};
