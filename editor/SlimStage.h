#pragma once

#include "editor/SlimKnob.h"
#include "engine/processor/VoiceProcessor.h"

#include <functional>
#include <memory>
#include <vector>

namespace Slim
{
// Turns a stage switch over in one change gesture; nothing for a switch the state does not hold.
void toggleSwitch (juce::AudioProcessorValueTreeState& state, const char* switchID);

// One stage of the slim strip: its LED and name, its most-used knobs and, for the dynamics
// stages, a 12-step gain-reduction meter. A press on the LED switches the stage (Option solos
// it), a press on the name opens the stage's full panel.
class Stage : public juce::Component
{
public:
    using MeterFunction = std::function<float (const VoiceProcessor::MeterReadings&)>;

    struct KnobSpec
    {
        const char* paramID;
        const char* label;
        bool bipolar;
        MeterFunction meter; // the knob's activity 0..1 from the tick's readings; empty: none
    };

    Stage (VoiceProcessor& processor, const char* title, juce::Colour colour, const char* switchID, int meterIndex,
           std::vector<KnobSpec> specs);
    ~Stage() override;

    std::function<void (const char*)> onSolo;
    std::function<void (Stage&)> onOpen;

    // Once per editor tick: knob glows, the knobs other parameters switch off, the meter, the LED.
    void refresh (const VoiceProcessor::MeterReadings& readings, float seconds);

    void setOpen (bool shouldBeOpen);

    // Where a press opens the stage rather than working a control (the press watcher spares it).
    bool isInTitle (juce::Point<int> position) const;
    static bool isInLed (juce::Point<int> position);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    // The LED thresholds of the meter, top to bottom (dB of reduction).
    static constexpr float steps[12] { 0.5f, 1.0f, 2.0f, 3.0f, 4.0f, 6.0f, 8.0f, 10.0f, 12.0f, 16.0f, 20.0f, 24.0f };

    VoiceProcessor& processor;
    const char* const title;
    const juce::Colour colour;
    const char* const switchID;
    const int meterIndex;
    std::vector<std::unique_ptr<Knob>> knobs;
    std::vector<MeterFunction> meters;
    float reductionDb = 0.0f;
    bool lit = true;
    bool open = false;

private:
    void paintReduction (juce::Graphics&);
    juce::Rectangle<int> meterColumn() const;
    void enableKnob (std::size_t index, bool enabled);

    // The parameters refresh reads every tick, found once.
    const std::atomic<float>* switchValue = nullptr;

    // A knob that another parameter switches off.
    struct Gate
    {
        std::size_t knob = 0;
        const std::atomic<float>* value = nullptr;
        bool whenOn = true; // enabled while the other parameter is on, else while it is off
    } gate;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Stage)
};
} // namespace Slim
