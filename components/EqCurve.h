#pragma once

#include "components/EqDots.h"
#include "engine/processor/AudioFifo.h"
#include "engine/tone/Equaliser.h"
#include "kit/SpectrumAnalyser.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

// The EQ panel's graph: on a logarithmic axis from 20 Hz to 20 kHz, the live spectrum of the voice
// after the EQ, the summed response of the three bands and the high-pass, and a dot per band (and
// one for the high-pass while it is on) to drag: sideways for frequency, up and down for gain; the
// wheel over a band dot changes its bandwidth and a double-click puts its gain back. The EQ panel
// feeds the analyser from the processor's EQ ring and calls readSettings on its tick.
class EqCurve : public juce::Component
{
public:
    EqCurve (juce::AudioProcessorValueTreeState& state, pelk::AudioFifo& fifo, std::function<double()> sampleRate);
    ~EqCurve() override;

    // Re-reads the band values, the high-pass and the EQ switch; true when any of them changed.
    bool readSettings();

    // The plot inside the component: 8 pixels in from the left, top and right, and 8 + 14 above
    // the bottom for the frequency labels. Empty at small sizes, where nothing is drawn or hit.
    juce::Rectangle<float> plotArea() const;

    // Where the dot sits: its frequency across, the summed response there up and down, so every
    // dot sits on the drawn curve.
    juce::Point<float> dotPosition (int dot, juce::Rectangle<float> plot) const;

    // The dot under the point, -1 when none (always -1 while the plot is empty).
    int dotAt (juce::Point<float> point) const;

    // The summed response of the bands and the high-pass at a frequency, in dB, from the engine's
    // own band shape; not limited.
    static double responseAt (const Voice::Equaliser::Settings& settings, double frequency);

    // The value bubble for a dot at a position, its text that wide, in a graph that wide: centred
    // above the dot, kept 4 pixels inside the sides, and below the dot when there is no room above.
    static juce::Rectangle<float> bubbleArea (juce::Point<float> dot, float textWidth, float width);

    // The settings the graph draws, and whether the EQ is switched on.
    const Voice::Equaliser::Settings& drawnSettings() const noexcept { return settings; }
    bool isEqOn() const noexcept { return eqOn; }

    // The dot under the mouse, -1 none.
    int hoveredDot() const noexcept { return hover; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void parentHierarchyChanged() override;

    juce::AudioProcessorValueTreeState& state;
    pelk::AudioFifo& fifo;
    std::function<double()> sampleRate;
    pelk::SpectrumAnalyser analyser;
    // Kept by the EQ panel: some spectrum band was above -84 dB at its last refresh.
    bool sounding = false;
    EqDots dots;

private:
    juce::Colour eqColourAt (float k) const;
    void paintSpectrum (juce::Graphics&, juce::Rectangle<float> plot) const;
    void paintResponse (juce::Graphics&, juce::Rectangle<float> plot) const;
    void paintDot (juce::Graphics&, int dot, juce::Point<float> at) const;
    void paintBubble (juce::Graphics&, juce::Rectangle<float> plot) const;

    // The parameters readSettings reads, resolved once; null where the state lacks one.
    enum Source
    {
        lowFrequency, lowBandwidth, lowGain,
        midFrequency, midBandwidth, midGain,
        highFrequency, highBandwidth, highGain,
        highPassOn, highPassFrequency, eqSwitch,
        numSources
    };

    std::array<const std::atomic<float>*, numSources> sources {};

    // Flat bands at 1 kHz, high-pass off at 80 Hz, until the first read.
    Voice::Equaliser::Settings settings;
    bool eqOn = true;

    // The dot under the mouse, -1 none.
    int hover = -1;

    // Dot position minus mouse position at the press, so the dot keeps its distance while dragged.
    juce::Point<float> grabOffset;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqCurve)
};
