#pragma once

#include "components/OutputPanel.h"
#include "components/PresetBar.h"
#include "editor/SlimPopup.h"
#include "editor/SlimStrip.h"
#include "kit/CachedDrawing.h"
#include "kit/InfoStrip.h"
#include "kit/LookAndFeel.h"
#include "panels/CompressorPanel.h"
#include "panels/DeEsserPanel.h"
#include "panels/EqPanel.h"
#include "panels/ExpanderPanel.h"
#include "panels/InputPanel.h"
#include "panels/LimiterPanel.h"
#include "stageview/StageWindow.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class VoiceProcessor;

// Everything the application's editor shows, at its natural size: 1488 x 632 in the full view,
// 1420 x 150 in the slim view. The full view holds a header (wordmark, product name, preset bar,
// BYPASS), a card with the seven stage panels in processing order and a bottom row (help strip,
// FULL / SLIM / STAGE, zoom). The five middle panels are dragged by their headers to reorder the
// chain; an Alt-click on a stage's LED hears that stage alone. The slim view shows the slim strip
// instead, with the preset bar and the buttons in its left column; a stage's title there lends
// that stage's panel to a pop-up. The editor scales it as a whole.
class VoiceContent : public juce::Component, private juce::Timer
{
public:
    enum class View
    {
        full = 0,
        slim = 1
    };

    static constexpr int fullWidth = 1488, fullHeight = 632;
    static constexpr int slimWidth = 1420, slimHeight = 150;

    explicit VoiceContent (VoiceProcessor&);
    ~VoiceContent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Set by the editor; empty until then.
    std::function<double()> getZoom;
    std::function<void (double)> setZoom;
    std::function<void()> onViewChanged;

    // The eight stage switches in chain order; the first seven belong to the seven panels in the
    // default order.
    static const std::array<const char*, 8>& stageSwitches();

    // Places the seven panels in one row: INPUT, the five movable ones in this order, OUTPUT.
    void layOutPanels (const std::array<int, 5>& order, bool animate);
    std::vector<StagePanel*> panelsInOrder (const std::array<int, 5>& order);

    // The panel of a stage switch ("loudnessOn" gives OUTPUT, which holds the loudness strip);
    // null for anything else.
    StagePanel* panelFor (const char* switchID);

    // Hears the stage alone, or puts the saved switches back when it already is.
    void soloStage (const char* switchID);

    void setView (View);
    View getView() const noexcept { return view; }

    // The zoom button's click action.
    void showZoomMenu();
    juce::PopupMenu createZoomMenu() const;

    // Opens or closes the stage-view window and lights the STAGE button to match.
    void setStageViewOpen (bool open);
    bool isStageViewOpen() const noexcept { return stageWindow != nullptr; }
    StageWindow* getStageWindow() const noexcept { return stageWindow.get(); }

    // In the slim view, lends the stage's panel to a pop-up by the strip; closes it instead when
    // it already shows that stage. Whatever was open closes first.
    void toggleSlimStage (const char* switchID);

    // Closes the slim view's pop-up, if one is open, and takes its panel back, movable again.
    void closeSlimStage();
    const char* getOpenStage() const noexcept { return openStage; }
    Slim::Popup* getPopup() const noexcept { return popup.get(); }

    // One turn of the 33 ms tick.
    void tick() { timerCallback(); }

    // The milliseconds the tick measures its turns by; tests and benchmarks set their own.
    std::function<double()> clock = [] { return juce::Time::getMillisecondCounterHiRes(); };

    // What the tests and the editor look at.
    juce::TextButton& getFullButton() noexcept { return fullButton; }
    juce::TextButton& getSlimButton() noexcept { return slimButton; }
    juce::TextButton& getStageButton() noexcept { return stageButton; }
    juce::TextButton& getZoomButton() noexcept { return zoomButton; }
    juce::TextButton& getBypassButton() noexcept { return bypassButton; }
    PresetBar& getPresetBar() noexcept { return presetBar; }
    SlimStrip& getSlimStrip() noexcept { return slimStrip; }
    pelk::InfoStrip& getInfoStrip() noexcept { return infoStrip; }
    OutputPanel& getOutputPanel() noexcept { return outputPanel; }
    juce::Rectangle<int> getHeaderArea() const noexcept { return headerArea; }
    juce::Rectangle<int> getPanelArea() const noexcept { return panelArea; }
    juce::Rectangle<int> getPanelRow() const noexcept { return panelRow; }
    juce::Rectangle<int> getStageZone() const noexcept { return stageZone; }
    const ModulePanel* getDraggedPanel() const noexcept { return draggedPanel; }
    const std::array<int, 5>& getDragOrder() const noexcept { return dragOrder; }
    const std::array<int, 5>& getLaidOutOrder() const noexcept { return laidOutOrder; }

private:
    // Every press in every window of the application; it closes the slim pop-up on a press
    // elsewhere in the editor's window, sparing the titles that open pop-ups themselves.
    struct PressWatcher : public juce::MouseListener
    {
        explicit PressWatcher (VoiceContent& content) : owner (content) {}
        void mouseDown (const juce::MouseEvent&) override;

        VoiceContent& owner;
    };

    void timerCallback() override;
    void paintBackground (juce::Graphics&);
    void dragPanel (ModulePanel& panel, const juce::MouseEvent& e, ModulePanel::DragPhase phase);
    void layOutFullView();
    void layOutSlimView();
    void followWindow();
    void setSwitch (const char* switchID, float target);
    bool isOn (const char* switchID) const;

    VoiceProcessor& processor;
    qvl::LookAndFeel lookAndFeel;
    View view = View::full;
    juce::TextButton fullButton { "FULL" };
    juce::TextButton slimButton { "SLIM" };
    SlimStrip slimStrip;
    juce::TextButton stageButton { "STAGE" };
    // Null while the stage view is closed; deleted before the look-and-feel it draws with.
    std::unique_ptr<StageWindow> stageWindow;
    pelk::InfoStrip infoStrip;
    juce::TextButton zoomButton { "100%" };
    PresetBar presetBar;
    juce::TextButton bypassButton { "BYPASS" };
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> bypassAttachment;
    InputPanel inputPanel;
    DeEsserPanel deEsserPanel;
    ExpanderPanel expanderPanel;
    CompressorPanel compressorPanel;
    EqPanel eqPanel;
    LimiterPanel limiterPanel;
    OutputPanel outputPanel;
    juce::Rectangle<int> panelArea, headerArea, panelRow, stageZone;
    qvl::CachedDrawing background { true };    // all that paint() draws
    double lastTickMs = 0.0;
    std::array<StagePanel*, 5> stagePanels;
    ModulePanel* draggedPanel = nullptr;
    int draggedStage = 0;
    int grabOffset = 0;
    std::array<int, 5> dragOrder {};
    std::array<int, 5> laidOutOrder {};
    std::unique_ptr<Slim::Popup> popup;
    const char* openStage = nullptr;
    juce::Point<int> lastWindowPos { -100000, -100000 };
    PressWatcher pressWatcher { *this };
    double popupZoom = 1.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoiceContent)
};
