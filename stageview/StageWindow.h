#pragma once

#include "stageview/StageViewContent.h"

#include "kit/LookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class VoiceProcessor;

// The stage view's own desktop window: a close button only, never the keyboard focus, placed
// beside the editor that opened it (or over it, or centred on the screen), floating above other
// windows while the application is in front, and remembering where the user put it.
class StageWindow : public juce::DocumentWindow, private juce::Timer
{
public:
    // The window's limits and its default size.
    static constexpr int minimumWidth = 640, minimumHeight = 400, maximumSize = 10000;
    static constexpr int defaultWidth = 1090, defaultHeight = 540;

    // What placement needs of a display.
    struct Display
    {
        juce::Rectangle<int> totalArea, userArea;
        bool isMain = false;
    };

    // editorWindow is the editor's top-level component, editorBounds its screen bounds (empty when it
    // is not on the desktop). Builds, places and shows the window.
    StageWindow (VoiceProcessor&, juce::Component& editorWindow, juce::Rectangle<int> editorBounds,
                 qvl::LookAndFeel&);
    ~StageWindow() override;

    // The bounds a window opens with: the saved ones when they are sane and their title strip lies
    // on the user area of the display that holds most of them (their size held within the limits
    // and that area), else beside the editor, over its lower right, or centred.
    static juce::Rectangle<int> initialBounds (juce::Rectangle<int> saved, juce::Rectangle<int> editorBounds,
                                               const std::vector<Display>& displays);

    static std::vector<Display> currentDisplays();

    // Opens the stage view for the editor content `opener` (deleting a window already held first,
    // so the new one starts feeding) or closes it. `holder` must be a member of `opener`: the close
    // button hides the window and deletes it later, from the message loop, only while `opener`
    // lives and still holds that window. showOpen shows the state on the opener's STAGE button.
    static void setOpen (std::unique_ptr<StageWindow>& holder, bool open, VoiceProcessor&, juce::Component& opener,
                         qvl::LookAndFeel&, std::function<void (bool)> showOpen);

    // One turn of the 250 ms timer: floating, the card order, the delayed bounds save.
    void tick();

    void resized() override;
    void moved() override;
    int getDesktopWindowStyleFlags() const override;
    void closeButtonPressed() override;

    std::function<void()> onClose;
    StageViewContent content;
    juce::Component::SafePointer<juce::Component> editorWindow;
    bool floating = false;
    int boundsSaveCountdown = 0;

private:
    void timerCallback() override;
    bool shouldFloat();
    void saveBoundsIfShown();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StageWindow)
};
