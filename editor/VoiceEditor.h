#pragma once

#include "editor/VoiceContent.h"
#include "kit/HostWindows.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

class VoiceProcessor;

// The application's editor: a thin frame that shows one VoiceContent at its natural size, scaled
// by a zoom remembered per view and lowered, when need be, until the editor fits the main screen.
// The window that holds it may resize it, keeping the content's proportions, from half to double.
class VoiceEditor : public juce::AudioProcessorEditor
{
public:
    explicit VoiceEditor (VoiceProcessor&);
    ~VoiceEditor() override;

    void resized() override;

    // Sizes the editor for the content's current view at that view's stored zoom, fitted to the
    // main screen. The fitted zoom is not stored.
    void fitToContent();

    // Moves the window that holds the editor back onto its display where it reaches past it (the
    // slim view is wider than the full view at a small zoom), so that its title bar and close
    // button stay in reach. Nothing while the editor is in no window of its own.
    void keepWindowOnScreen();

    VoiceContent& getContent() noexcept { return content; }
    const juce::ComponentBoundsConstrainer& getConstrainer() const noexcept { return constrainer; }

    // The name a view's zoom is stored under: "Tarvik" or "Tarvik Slim".
    static juce::String zoomName (VoiceContent::View view);

    // The stored zoom lowered step by step (1, 0.9, 0.75, 0.5) until content of this size fits
    // 95 % of the width and all but 30 px of the height of the screen's user area, then kept
    // within half and double; without a screen only the range applies.
    static double fittedZoom (double stored, juce::Point<int> contentSize, std::optional<juce::Rectangle<int>> userArea);

private:
    VoiceContent content;
    juce::ComponentBoundsConstrainer constrainer;
    pelk::hostwindows::KeepClickable keepClickable { *this };
    bool fitting = false;
    double shownScale = 0.0;   // the scale of the last layout

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoiceEditor)
};
