#pragma once

#include "components/LoudnessStrip.h"
#include "components/Meters.h"
#include "components/PeakLamp.h"
#include "components/StagePanel.h"
#include "kit/Knob.h"

#include <atomic>
#include <memory>

// The application's last panel: the OUTPUT stage (final level and phase align) with the input and
// output meters and their PEAK lamp, and the loudness strip at its right edge. Its refresh feeds
// the meters, the lamp and the strip, and sets the level knob aside while the loudness stage is on.
class OutputPanel : public StagePanel
{
public:
    explicit OutputPanel (VoiceProcessor& processor);
    ~OutputPanel() override;

    void layOut (juce::Rectangle<int> content) override;
    void refresh (const VoiceProcessor::MeterReadings& readings, float seconds) override;

    // The width the panel leaves at its right for the loudness strip.
    static constexpr int stripArea = 154;

    qvl::Knob level;
    juce::TextButton align { "PHASE ALIGN" };

private:
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> alignAttachment;
    // Amber from -1 dBFS, red over 0 dBFS, each held 0.3 s.
    PeakLamp peakLamp { 0.8912509f, 1.0001f, 0.3f };

public:
    Meter inMeter { "IN", Meter::level, 2 };
    Meter outMeter { "OUT", Meter::level, 2 };
    MeterBox meters { "LEVELS", { &inMeter, &outMeter } };

private:
    const std::atomic<float>* loudnessOnValue = nullptr;
    // The slider's own enabled flag, as last set here: an ancestor's state does not count.
    bool levelEnabled = true;

public:
    LoudnessStrip loudness;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutputPanel)
};
