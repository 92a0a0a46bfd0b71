#pragma once

#include "components/PresetBar.h"
#include "kit/CachedDrawing.h"
#include "kit/LookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

class VoiceProcessor;
class StagePanel;
class LoudnessStrip;

// Everything a plug-in's editor shows, at one natural size (the build's content width by 672):
// the header with the wordmark, the product word and the stage title; the preset bar; the one
// stage panel (the loudness strip in the loudness plug-in) in its frame; BYPASS and the zoom
// button. The editor scales it as a whole. It tells the processor an editor is open and runs the
// 33 ms tick that hands the meter readings to the panel.
class PartContent : public juce::Component, private juce::Timer
{
public:
    static constexpr int naturalHeight = 672;

    explicit PartContent (VoiceProcessor&);
    ~PartContent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Filled in by the editor; empty until then.
    std::function<double()> getZoom;
    std::function<void (double)> setZoom;

    // The zoom button's click action.
    void showZoomMenu();

    // The zoom menu as it would be shown now (items 50 to 200, the current one ticked).
    juce::PopupMenu createZoomMenu() const;

    // The component the build shows: its panel, or the loudness strip.
    juce::Component& stageComponent() const;

    juce::TextButton& getZoomButton() noexcept { return zoomButton; }
    juce::TextButton& getBypassButton() noexcept { return bypassButton; }
    PresetBar& getPresetBar() noexcept { return presetBar; }
    StagePanel* getPanel() const noexcept { return panel.get(); }
    LoudnessStrip* getLoudnessStrip() const noexcept { return loudnessStrip.get(); }

    // One turn of the 33 ms tick, timed by the clock as the timer's own turns are.
    void tick() { timerCallback(); }

    // One turn of the tick the given time after the last one, for benchmarks that stand in for
    // the clock.
    void tick (double secondsSinceLastTick);

private:
    void timerCallback() override;
    void paintBackground (juce::Graphics&);

    VoiceProcessor& processor;
    qvl::LookAndFeel lookAndFeel;
    std::unique_ptr<StagePanel> panel;
    std::unique_ptr<LoudnessStrip> loudnessStrip;
    juce::TextButton zoomButton { "100%" };
    PresetBar presetBar;
    juce::TextButton bypassButton { "BYPASS" };
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> bypassAttachment;
    juce::Rectangle<int> headerArea, panelFrame;
    qvl::CachedDrawing background { true };    // all that paint() draws: the meters' repaints copy it
    double lastTickMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PartContent)
};
