#pragma once

#include "kit/Palettes.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class VoiceProcessor;

namespace LoudnessUI
{
// The five loudness targets as rows, bound to "loudnessTarget", with the custom value typed into
// the CUSTOM row ("loudnessCustom"). Choosing AUDIOBOOK while the ceiling ("loudnessCeiling") is
// -1 dBTP sets it to -3 dBTP, as audiobook delivery asks; building the list and restoring a state
// never do.
class TargetList : public juce::Component
{
public:
    explicit TargetList (juce::AudioProcessorValueTreeState& state);
    ~TargetList() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    int getSelected() const noexcept { return selected; }

    static constexpr int rowHeight = 25;

    const char* const names[5] { "PODCAST", "STREAMING", "BROADCAST", "AUDIOBOOK", "CUSTOM" };

    // The editable custom value at the right of the CUSTOM row.
    juce::Label customLabel;

private:
    void targetChanged (float value);
    void customChanged (float value);
    void ceilingChanged (float value);
    void selectCustom();
    void applyTypedValue();
    bool hovered (int row) const;

    int selected = 0;
    int ceilingIndex = 0;
    bool ready = false;
    // Tells a restored state's target change from the user's, the host's or a preset's; null when
    // the state belongs to another kind of processor.
    const VoiceProcessor* voice = nullptr;
    juce::RangedAudioParameter* customParameter = nullptr;

    std::unique_ptr<juce::ParameterAttachment> targetAttachment;
    std::unique_ptr<juce::ParameterAttachment> customAttachment;
    std::unique_ptr<juce::ParameterAttachment> ceilingAttachment;

    // Repaints the list for its hover highlight, also while the mouse is over the custom label.
    struct HoverWatcher : juce::MouseListener
    {
        explicit HoverWatcher (juce::Component& c) : owner (c) {}
        void mouseEnter (const juce::MouseEvent&) override { owner.repaint(); }
        void mouseExit (const juce::MouseEvent&) override { owner.repaint(); }
        void mouseMove (const juce::MouseEvent&) override { owner.repaint(); }
        juce::Component& owner;
    };

    HoverWatcher hoverWatcher { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TargetList)
};

// The loudness ladder (17 segments from -38 to -6 LUFS with the target marked) and the big
// number. The loudness strip writes the members every tick and repaints it when a shown value
// changed.
class Display : public juce::Component
{
public:
    Display();
    ~Display() override;

    void paint (juce::Graphics&) override;

    // Segment i (1..17) stands for this loudness.
    static constexpr float segmentLufs (int i) noexcept { return (float) (2 * i - 40); }

    // The colour of segment i at the level and target, or the unlit colour.
    static juce::Colour segmentColour (int i, float level, float target);

    // The big number as drawn: its text, and its colour against the target.
    static juce::String numberText (float number);
    static juce::Colour numberColour (float number, float target);

    float level = -100.0f;  // short-term loudness with a fall-off (LUFS)
    float number = -100.0f; // integrated loudness (Measure) or riding level (Auto), LUFS
    float target = -16.0f;
    float numberTimer = 0.0f; // seconds before number may change again
    bool autoMode = true;

    static inline const juce::Colour unlit { 0xFF2A2B31 };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Display)
};
} // namespace LoudnessUI
