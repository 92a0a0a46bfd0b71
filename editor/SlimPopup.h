#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Slim
{
// A borderless window on the desktop that shows a stage panel lent by the editor, scaled with the
// editor's zoom, above or below the editor window. It never deletes itself or its content: when
// it wants to close (a press outside it and the editor, or the window system asking) it asks its
// owner through onClose, always later on the message thread.
class Popup : public juce::Component,
              private juce::Timer
{
public:
    // Takes the content in (out of its parent) until the pop-up is deleted.
    Popup (juce::Component& content, const juce::String& title, float scale, juce::LookAndFeel& lookAndFeel);
    ~Popup() override;

    std::function<void()> onClose;

    // Puts the pop-up on the desktop centred on the anchor (screen coordinates), above the owner's
    // window when it fits there, else on the side with more room, shrunk when neither has enough.
    void open (juce::Rectangle<int> anchor, juce::Component& owner);

    // Takes the content's size (scaled, with room for the shadow), keeping the bottom edge once shown.
    void refit();

    // Asks for the close on a later turn of the message loop; nothing happens if the pop-up is gone by then.
    void closeSoon();

    // One turn of the 33 ms timer: a new press of a mouse button outside the pop-up and the owner closes it.
    void checkPresses();

    juce::Component* getContent() const noexcept { return content; }

    // The native window's frame as its peer reports it; none before it is on the desktop.
    juce::BorderSize<int> frameSize() const;

    float getScale() const noexcept { return scale; }

    void userTriedToCloseWindow() override;
    void paint (juce::Graphics&) override;

    // The placement, from the screen areas alone.
    struct Side
    {
        bool above = true;
        float scale = 1.0f; // lowered when neither side has room for the pop-up
    };

    // The user area of the display that overlaps the owner most (the later one on a tie); the
    // owner's own area when there is no display.
    static juce::Rectangle<int> screenFor (juce::Rectangle<int> ownerArea, const juce::Array<juce::Displays::Display>& displays);

    static Side chooseSide (juce::Rectangle<int> ownerArea, juce::Rectangle<int> screen, int height, float scale);

    // The bounds on the desktop: centred on the anchor, kept on the screen sideways and below its
    // top (with the window frame's top inset).
    static juce::Rectangle<int> placeOnScreen (juce::Rectangle<int> anchor, juce::Rectangle<int> ownerArea,
                                               juce::Rectangle<int> screen, int width, int height, bool above, int frameTop);

    static constexpr int shadowRoom = 6;

private:
    void timerCallback() override;
    void applyScale();

    juce::Component* content = nullptr;
    juce::Component holder;
    float scale = 1.0f;
    juce::Component::SafePointer<juce::Component> owner;
    bool wasDown = true; // so the press that opened the pop-up does not count as a new one

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Popup)
};
} // namespace Slim
