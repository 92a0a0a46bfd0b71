#pragma once

#include "components/LoudnessUI.h"
#include "engine/processor/VoiceProcessor.h"
#include "kit/ChoiceButtons.h"
#include "kit/LedSwitch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The loudness stage's card: its LED and title, AUTO / MEASURE, the targets, the true-peak
// ceiling, the readouts, MEASURE / APPLY or CHECK, a status line and the loudness display. It has
// no timer: its owner calls refresh once per editor tick. MEASURE starts a measurement; APPLY
// turns the measured integrated loudness into a fixed gain, kept as the processor's loudness base.
class LoudnessStrip : public juce::Component
{
public:
    explicit LoudnessStrip (VoiceProcessor& processor);
    ~LoudnessStrip() override;

    void refresh (const VoiceProcessor::MeterReadings& readings, float seconds);

    // The inset kept free above the header and the contents and right of the contents, for the
    // shadows around it in the application.
    void setShadowMargin (int margin);

    // The loudness stage is the one heard on its own.
    void setSoloed (bool shouldBeSoloed);
    bool isSoloed() const noexcept { return soloed; }

    static void drawReadout (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& label,
                             const juce::String& value, juce::Colour colour);

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    // What the status line shows, as painted.
    const juce::String& getStatus() const noexcept { return status; }
    juce::Colour getStatusColour() const noexcept { return statusColour; }
    juce::Rectangle<int> getStatusArea() const noexcept { return statusArea; }
    juce::Rectangle<int> getReadoutArea() const noexcept { return readoutArea; }

    // The readout rows as painted: label, value and colour.
    struct Readout
    {
        juce::String label, value;
        juce::Colour colour;
    };

    juce::Array<Readout> readouts() const;

private:
    void measureOrApply();
    void toggleCheck();
    bool isOn() const;
    int choice (const char* id) const;

    int shadowMargin = 0;
    VoiceProcessor& processor;

public:
    qvl::LedSwitch led;

private:
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> ledAttachment;
    std::unique_ptr<juce::ParameterAttachment> onListener;

public:
    qvl::ChoiceButtons modeButtons;
    LoudnessUI::TargetList targets;
    qvl::ChoiceButtons ceilingButtons;
    juce::TextButton measureButton { "MEASURE" };
    juce::TextButton checkButton { "CHECK" };

private:
    bool audiobook = false;
    float checkRms = -100.0f;
    float checkNoise = -100.0f;

public:
    LoudnessUI::Display display;

private:
    juce::Rectangle<int> readoutArea;
    juce::Rectangle<int> statusArea;
    juce::Rectangle<int> ceilingArea;
    bool soloed = false;
    int shownMode = -1;
    bool shownAudiobook = false;
    juce::String status;
    juce::Colour statusColour = qvl::style::colours::muted;
    float gainDb = 0.0f;
    float truePeakDb = -100.0f;
    float ceilingDb = -1.0f;
    float shownCeilingDb = -1.0f;
    float noVoiceTimer = 0.0f;
    float pulsePhase = 0.0f;
    bool peaksFlag = false;
    bool measuring = false;
    // The check readings at the last repaint.
    float shownCheckRms = -100.0f;
    float shownCheckNoise = -100.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoudnessStrip)
};
