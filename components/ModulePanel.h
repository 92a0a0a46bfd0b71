#pragma once

#include "kit/CachedDrawing.h"
#include "kit/LedSwitch.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The base of every stage panel: the body with its drop shadow, a 40-pixel header with the stage
// title and the stage's LED switch, a grip on movable panels and a veil over the body while the
// stage is off. A press-and-drag on the header left of the LED goes to onDrag; the area under the
// header goes to the subclass through layOut.
class ModulePanel : public juce::Component,
                    private juce::Button::Listener
{
public:
    enum DragPhase : int
    {
        press = 0,
        drag = 1,
        release = 2
    };

    ModulePanel (juce::AudioProcessorValueTreeState& state, const char* switchID, juce::String name, juce::Colour colour);
    ~ModulePanel() override;

    // Set by the main editor on the panels it lets the user reorder.
    std::function<void (ModulePanel&, const juce::MouseEvent&, DragPhase)> onDrag;

    void setMovable (bool shouldBeMovable);
    void setShadowMargins (int top, int side);
    void setSideArea (int width);
    void setLifted (bool shouldBeLifted);
    void setSoloed (bool shouldBeSoloed);

    bool isMovable() const noexcept { return movable; }
    bool isLifted() const noexcept { return lifted; }
    bool isSoloed() const noexcept { return soloed; }
    bool isDragging() const noexcept { return dragging; }
    int getTopMargin() const noexcept { return topMargin; }
    int getSideMargin() const noexcept { return sideMargin; }
    int getSideArea() const noexcept { return sideArea; }
    const juce::String& getStageName() const noexcept { return name; }

    // How drawTitle sets a title into a width: one line at the first size of the one-line ladder
    // that fits, else two lines (the second may be empty) at the first two-line size where both fit.
    struct TitleFit
    {
        float fontSize = 0.0f;
        bool twoLinePath = false;
        juce::String line1, line2;
        int lineHeight = 0;
    };

    static TitleFit fitTitle (const juce::String& title, int width);

    // Draws in the graphics context's current colour.
    static void drawTitle (juce::Graphics& g, const juce::String& title, juce::Rectangle<int> area);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    // Places the subclass's controls in the area under the header. Called only from resized.
    virtual void layOut (juce::Rectangle<int> contentArea) = 0;

    // The stage colour, for the subclass's knobs, choices and styled buttons.
    const juce::Colour colour;

    // The stage switch in the header, bound to the stage's switch parameter.
    qvl::LedSwitch led;

private:
    void buttonClicked (juce::Button*) override;

    int bodyWidth() const noexcept;
    void updateShadowImage();
    void paintBody (juce::Graphics&);

    int topMargin = 0;
    int sideMargin = 0;
    juce::Component headerHelp;
    bool movable = false;
    bool lifted = false;
    bool dragging = false;
    int sideArea = 0;
    juce::Image shadowImage;
    juce::Rectangle<int> shadowShape; // the width, height and body width the image was drawn for
    qvl::CachedDrawing bodyDrawing;   // the shadow, body, header and edge: a meter's repaint copies them
    bool soloed = false;
    std::unique_ptr<juce::DropShadower> liftShadow;
    juce::String name;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment; // after led: destroyed first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulePanel)
};
