#pragma once

#include "engine/processor/VoiceProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Slim
{
// The loudness end of the slim strip: the output peak on two LED columns, the short-term loudness
// and the true peak, with the loudness stage's LED and name (which switch, solo and open it as a
// tile's do; its pop-up shows the output panel).
class Readout : public juce::Component
{
public:
    explicit Readout (VoiceProcessor& processor);
    ~Readout() override;

    std::function<void (const char*)> onSolo;
    std::function<void()> onOpen;

    // Once per editor tick: the columns and the LED follow every tick, the texts every 0.25 s.
    void refresh (const VoiceProcessor::MeterReadings& readings, float seconds);

    void setOpen (bool shouldBeOpen);

    bool isInTitle (juce::Point<int> position) const;
    static bool isInLed (juce::Point<int> position);

    // The texts as rebuilt from a reading: no value below -99 or when it is not a number.
    static juce::String shortTermTextFor (float lufs);
    static juce::String truePeakTextFor (float dbtp);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    VoiceProcessor& processor;
    float peakDb[2] { -100.0f, -100.0f };
    juce::String shortTermText { "--.-" };
    juce::String truePeakText { "-inf" };
    bool overCeiling = false;
    bool lit = false;
    bool open = false;
    float countdown = 0.0f;

private:
    void paintColumns (juce::Graphics&, int innerWidth, int innerHeight);
    void paintTexts (juce::Graphics&, int innerWidth, int innerHeight);

    const std::atomic<float>* switchValue = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Readout)
};
} // namespace Slim
