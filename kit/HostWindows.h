#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editors' dealings with the native windows that hold them, through the platform layer.
namespace pelk::hostwindows
{
// The component that holds c on the desktop with a native window of its own (c itself or its
// nearest such ancestor), or null when c is on no desktop.
juce::Component* desktopWindowOf (juce::Component& c);

// Whether another window covers the host's window that shows c, so that c gets no clicks.
bool isCovered (juce::Component& c);

// Turns the window of c, just put on the desktop, into a borderless floating pop-up.
void makePopUp (juce::Component& c);

// Raises the window of c above normal windows, or puts it back.
void floatAboveHost (juce::Component& c, bool above);

// Owned by an editor and aimed at it: while another window covers the editor's host window, it
// nudges the editor's height by one pixel and back on the next turn of the message loop, at most
// every 500 ms, which makes the host hand clicks to the editor again.
class KeepClickable : private juce::Timer
{
public:
    // The clock is JUCE's millisecond counter; tests give one they move themselves.
    using Clock = std::function<juce::uint32()>;

    explicit KeepClickable (juce::Component& target, Clock clock = juce::Time::getMillisecondCounter);
    ~KeepClickable() override;

    // One turn of the 50 ms timer.
    void tick();

private:
    void timerCallback() override;

    juce::Component& target;
    Clock clock;
    juce::uint32 lastNudge = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeepClickable)
};
} // namespace pelk::hostwindows
