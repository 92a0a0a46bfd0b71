#pragma once

#include "editor/SlimReadout.h"
#include "editor/SlimStage.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

// The slim view: one row, 1420 x 150 at zoom 1, with the wordmark and the product word, a tile
// per stage in processing order and the loudness readout. It only shows and forwards: opening a
// stage's pop-up and soloing belong to the editor, through the two callbacks.
class SlimStrip : public juce::Component
{
public:
    explicit SlimStrip (VoiceProcessor& processor);
    ~SlimStrip() override;

    // Called with a stage switch identifier: a tile's or the readout's title was clicked.
    std::function<void (const char*)> onStageClick;
    // Called with a stage switch identifier: Option-click on a tile's or the readout's LED.
    std::function<void (const char*)> onSolo;

    // Records the processor's stage order and places the seven tiles (sliding them when animated).
    void layOutStages (bool animate);

    // INPUT, the five movable tiles in that order, OUTPUT.
    std::vector<Slim::Stage*> stagesInOrder (const std::array<int, 5>& order) const;

    // Outlines the tile or the readout of the stage shown in the pop-up; null outlines nothing.
    void setOpenStage (const char* switchID);

    // Where the pop-up of a stage hangs from, in the strip's coordinates: its tile, or the readout.
    juce::Rectangle<int> anchorFor (const char* switchID) const;

    void paint (juce::Graphics&) override;
    void resized() override;

    VoiceProcessor& processor;
    std::unique_ptr<Slim::Stage> inputStage, outputStage;
    std::array<std::unique_ptr<Slim::Stage>, 5> stages;
    Slim::Readout readout;
    std::array<int, 5> laidOutOrder {};
    juce::Rectangle<int> nameArea;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SlimStrip)
};
