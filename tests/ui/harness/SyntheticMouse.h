/*
 * Builds each MouseEvent itself and calls the component's handlers directly, keeping the press
 * point and time so drag and release events report where and when the press began.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// One press, drag and release delivered straight to a component's mouse handlers, for controls
// tested without a window: the same handlers a real click reaches, with chosen modifier keys.
namespace uitest
{
class SyntheticMouse
{
public:
    SyntheticMouse (juce::Component& target, juce::ModifierKeys keys = {}) : component (target), modifiers (keys) {}

    void setModifiers (juce::ModifierKeys keys) { modifiers = keys; }

    void press (juce::Point<float> at)
    {
        downAt = at;
        downTime = juce::Time::getCurrentTime();
        component.mouseDown (event (at, true));
    }

    void drag (juce::Point<float> to) { component.mouseDrag (event (to, true)); }
    void release (juce::Point<float> at) { component.mouseUp (event (at, false)); }

    void click (juce::Point<float> at)
    {
        press (at);
        release (at);
    }

    void click() { click (component.getLocalBounds().getCentre().toFloat()); }

private:
    juce::MouseEvent event (juce::Point<float> at, bool buttonDown) const
    {
        // The left-button flag is added only while the button is held, so the release event
        // carries just the chosen modifiers.
        const auto mods = buttonDown ? modifiers.withFlags (juce::ModifierKeys::leftButtonModifier) : modifiers;
        // Each event counts one click, and the dragged flag compares the point with the press
        // point only: a press at (10, 10) then a drag to (12, 10) gives true, while a release back
        // at (10, 10) gives false.
        return { juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                 juce::MouseInputSource::defaultTiltY, &component, &component, juce::Time::getCurrentTime(),
                 downAt, downTime, 1, at != downAt };
    }

    juce::Component& component;
    juce::ModifierKeys modifiers;
    juce::Point<float> downAt;
    juce::Time downTime;
};
} // namespace uitest
