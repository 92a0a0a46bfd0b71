#pragma once

#include "engine/processor/VoiceProcessor.h"
#include "kit/SpectrumAnalyser.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The de-esser panel's display: the top end of the voice entering the de-esser, 900 Hz to 17 kHz,
// in a sunken well, with a line at the de-esser's frequency, a tint over the part it turns down
// that grows with the gain reduction, and, while it cuts, a dark band showing how far the spectrum
// right of the line is lowered. The de-esser panel feeds the analyser and the reduction every tick.
class SibilanceView : public juce::Component
{
public:
    explicit SibilanceView (VoiceProcessor& processor);
    ~SibilanceView() override;

    void paint (juce::Graphics&) override;
    void parentHierarchyChanged() override;

    // Where the de-esser frequency's line stands across a plot that wide, 5 pixels in: at the
    // left edge below 900 Hz, at the right edge above 17 kHz.
    static float lineX (float frequency, float plotWidth);

    VoiceProcessor& processor;
    pelk::SpectrumAnalyser analyser;
    // The de-esser's gain reduction in dB (positive) from the last tick's readings.
    float reduction = 0.0f;

private:
    VoiceProcessor::ParameterSource frequency;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SibilanceView)
};
